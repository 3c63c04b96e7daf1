#pragma once

// Condition-variable waits measured on the win32 clock. The clock's rate may change, or a stopped
// clock be moved, while a thread waits, so the time left is worked out again after every wake-up.

#include "platform/win32/Clock.h"
#include "platform/win32/WinTypes.h"

#include <condition_variable>
#include <mutex>

namespace win32 {

// Waits until `ready()` holds or the clock reaches `deadlineMs`. Returns what `ready()` last
// said. The caller holds `lock` on entry and on return. The wait never ends on time before the
// clock has reached the deadline.
template <typename Ready>
bool waitOnClockUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs, Ready ready) {
    if (ready()) return true;
    const detail::TimedWaitEntry entry(deadlineMs);
    while (!ready()) {
        const double remaining = deadlineMs - clockNowMs();
        if (remaining <= 0.0) return false;
        cv.wait_for(lock, detail::clockIsManual() ? detail::MANUAL_CLOCK_RECHECK : detail::realDuration(remaining));
    }
    return true;
}

// Waits until `ready()` holds or `ms` clock milliseconds have passed (INFINITE: no limit).
template <typename Ready>
bool waitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Ready ready) {
    if (ms == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    return waitOnClockUntil(cv, lock, clockNowMs() + ms, ready);
}

}  // namespace win32
