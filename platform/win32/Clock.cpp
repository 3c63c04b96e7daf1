#include "platform/win32/Clock.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

namespace win32 {
namespace {

// The clock is a line through (m_realBase, m_clockBase) with slope m_rate; a rate change starts a
// new line at the current point so clock time never jumps. Stopped, it stands at clockBase.
struct ClockState {
    // Guards every member; taken last, under any of the project's locks, by waits and readings.
    std::mutex mutex;
    // Wakes sleepers when the rate changes or the stopped clock is moved, so they re-measure
    // what is left of their sleep; and the test thread when a timed wait begins.
    std::condition_variable changed;
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    double clockBase = 0.0;
    double rate = 1.0;
    bool manual = false;
    std::multiset<double> deadlines;  // of every timed wait and sleep in progress

    double nowLocked(std::chrono::steady_clock::time_point realNow) const {
        if (manual) return clockBase;
        const std::chrono::duration<double, std::milli> real = realNow - realBase;
        return clockBase + real.count() * rate;
    }
    double nowLocked() const { return nowLocked(std::chrono::steady_clock::now()); }

    // Starts a new line at the current point.
    void rebaseLocked() {
        const auto realNow = std::chrono::steady_clock::now();
        clockBase = nowLocked(realNow);
        realBase = realNow;
    }
};

// Never destroyed: threads that outlive static destruction still wait on the clock (a simulated
// unit's scheduler, which the module's registry ends only after the clock's state would have gone).
ClockState& state() {
    static ClockState* const s = new ClockState;
    return *s;
}

}  // namespace

void setClockRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate)) throw std::invalid_argument("clock rate must be a positive number");
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.rebaseLocked();
    s.rate = rate;
    s.changed.notify_all();
}

double clockRate() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rate;
}

double clockNowMs() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.nowLocked();
}

void sleepClock(double clockMs) {
    ClockState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    const double deadline = s.nowLocked() + clockMs;
    s.deadlines.insert(deadline);
    s.changed.notify_all();
    for (;;) {
        const double remaining = deadline - s.nowLocked();
        if (remaining <= 0.0) break;
        if (s.manual) {
            s.changed.wait(lock);
        } else {
            const std::chrono::duration<double, std::milli> real(remaining / s.rate);
            s.changed.wait_for(lock, real);
        }
    }
    // By value, as a timed wait takes its own away: of two deadlines of the same instant either
    // may go first, and a node kept from the insertion may be the one the other took.
    s.deadlines.erase(s.deadlines.find(deadline));
    s.changed.notify_all();
}

ScopedClockRate::ScopedClockRate(double rate) : m_previous(clockRate()) { setClockRate(rate); }

ScopedClockRate::~ScopedClockRate() { setClockRate(m_previous); }

ScopedManualClock::ScopedManualClock() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.manual) throw std::logic_error("the clock is stopped already");
    s.rebaseLocked();
    s.manual = true;
    s.changed.notify_all();
}

ScopedManualClock::~ScopedManualClock() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.manual = false;
    s.realBase = std::chrono::steady_clock::now();
    s.changed.notify_all();
}

void ScopedManualClock::advanceTo(double clockMs) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (clockMs > s.clockBase) s.clockBase = clockMs;
    s.changed.notify_all();
}

std::optional<double> ScopedManualClock::nextDeadline(std::chrono::milliseconds guard) {
    ClockState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::optional<double> next;
    s.changed.wait_for(lock, guard, [&] {
        if (!s.deadlines.empty() && *s.deadlines.begin() > s.clockBase) next = *s.deadlines.begin();
        return next.has_value();
    });
    return next;
}

bool ScopedManualClock::awaitDeadline(double clockMs, std::chrono::milliseconds guard) {
    ClockState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, guard, [&] { return s.deadlines.count(clockMs) > 0; });
}

std::optional<double> ScopedManualClock::advanceToNextDeadline(std::chrono::milliseconds guard) {
    const std::optional<double> next = nextDeadline(guard);
    if (next) advanceTo(*next);
    return next;
}

bool ScopedManualClock::runUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
    ClockState& s = state();
    auto giveUp = std::chrono::steady_clock::now() + guard;
    for (;;) {
        if (done()) return true;
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.deadlines.empty() && *s.deadlines.begin() > s.clockBase) {
            s.clockBase = *s.deadlines.begin();
            s.changed.notify_all();
            giveUp = std::chrono::steady_clock::now() + guard;
            continue;
        }
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        s.changed.wait_for(lock, detail::MANUAL_CLOCK_RECHECK);
    }
}

namespace detail {

bool clockIsManual() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.manual;
}

std::chrono::steady_clock::duration realDuration(double clockMs) {
    if (clockMs <= 0.0) return std::chrono::steady_clock::duration::zero();
    const std::chrono::duration<double, std::milli> real(clockMs / clockRate());
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(real);
}

TimedWaitEntry::TimedWaitEntry(double deadline) : m_deadline(deadline) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.deadlines.insert(deadline);
    s.changed.notify_all();
}

TimedWaitEntry::~TimedWaitEntry() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.deadlines.erase(s.deadlines.find(m_deadline));
    s.changed.notify_all();
}

}  // namespace detail

}  // namespace win32
