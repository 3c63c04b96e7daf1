#pragma once

// Condition-variable waits measured on the win32 clock. The clock's rate may change while a
// thread waits, so the real time left is worked out again after every wake-up.

#include "platform/win32/Clock.h"
#include "platform/win32/WinTypes.h"

#include <condition_variable>
#include <mutex>

namespace win32 {

// Waits until `ready()` holds or `ms` clock milliseconds have passed (INFINITE: no limit).
// Returns what `ready()` last said. The caller holds `lock` on entry and on return.
template <typename Ready>
bool waitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Ready ready) {
    if (ms == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    const double deadline = clockNowMs() + ms;
    while (!ready()) {
        const double remaining = deadline - clockNowMs();
        if (remaining <= 0.0) return false;
        cv.wait_for(lock, realDuration(remaining));
    }
    return true;
}

}  // namespace win32
