// Limits of real time that only keep a broken test from hanging. They measure nothing: a test
// judges order and counts against a clock it controls, and one that meets a limit has failed,
// since what it waited for never came.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

// Far beyond what any step of a test takes on a loaded machine under a sanitizer.
constexpr std::chrono::seconds HANG_GUARD{30};

// Looks at `done` until it holds, for at most HANG_GUARD; whether it held. For a condition no wait
// can be measured for on the clock, which may stand still while the test waits.
template <typename Done>
bool holdsWithinHangGuard(Done done) {
    const auto until = std::chrono::steady_clock::now() + HANG_GUARD;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        // How often it looks only: nothing the test judges depends on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The outcome of a thread the test started with std::async. When the thread has not ended within
// HANG_GUARD, the test binary ends here, saying which thread: it still uses the test's objects,
// and the future would wait for it for ever when it goes.
template <typename T>
T getWithinHangGuard(std::future<T>& future, const char* what) {
    if (future.wait_for(HANG_GUARD) != std::future_status::ready) {
        ADD_FAILURE() << what << " has not ended after " << HANG_GUARD.count() << " s of real time: the test hangs";
        std::abort();
    }
    return future.get();
}
