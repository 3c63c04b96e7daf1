#include "platform/win32/Clock.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace win32 {
namespace {

// The clock is a line through (m_realBase, m_clockBase) with slope m_rate; a rate change starts a
// new line at the current point so clock time never jumps.
struct ClockState {
    std::mutex mutex;
    // Wakes sleepers when the rate changes so they re-measure what is left of their sleep.
    std::condition_variable rateChanged;
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    double clockBase = 0.0;
    double rate = 1.0;

    double nowLocked(std::chrono::steady_clock::time_point realNow) const {
        const std::chrono::duration<double, std::milli> real = realNow - realBase;
        return clockBase + real.count() * rate;
    }
};

ClockState& state() {
    static ClockState s;
    return s;
}

}  // namespace

void setClockRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate)) throw std::invalid_argument("clock rate must be a positive number");
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto realNow = std::chrono::steady_clock::now();
    s.clockBase = s.nowLocked(realNow);
    s.realBase = realNow;
    s.rate = rate;
    s.rateChanged.notify_all();
}

double clockRate() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rate;
}

double clockNowMs() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.nowLocked(std::chrono::steady_clock::now());
}

std::chrono::steady_clock::duration realDuration(double clockMs) {
    if (clockMs <= 0.0) return std::chrono::steady_clock::duration::zero();
    const std::chrono::duration<double, std::milli> real(clockMs / clockRate());
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(real);
}

void sleepClock(double clockMs) {
    ClockState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    const double deadline = s.nowLocked(std::chrono::steady_clock::now()) + clockMs;
    for (;;) {
        const double remaining = deadline - s.nowLocked(std::chrono::steady_clock::now());
        if (remaining <= 0.0) return;
        const std::chrono::duration<double, std::milli> real(remaining / s.rate);
        s.rateChanged.wait_for(lock, real);
    }
}

ScopedClockRate::ScopedClockRate(double rate) : m_previous(clockRate()) { setClockRate(rate); }

ScopedClockRate::~ScopedClockRate() { setClockRate(m_previous); }

}  // namespace win32
