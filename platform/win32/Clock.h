#pragma once

// The one clock behind every wait and sleep of the system. The module runs it at real time;
// a test raises its rate so that the link's multi-second waits and pauses pass in milliseconds
// while the code under test still counts in its own milliseconds, or stops it
// (ScopedManualClock) and moves it itself, so that what it checks follows from the clock it sets
// and not from how fast a loaded machine runs the threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace win32 {

// rate > 0: clock milliseconds that pass per real millisecond. Throws std::invalid_argument for
// a rate that is not a positive finite number. The clock stays continuous across the change.
void setClockRate(double rate);
double clockRate();

// Clock milliseconds since the process started, with sub-millisecond precision.
double clockNowMs();

// Blocks the calling thread for `clockMs` clock milliseconds. A rate change made meanwhile
// applies to the rest of the sleep.
void sleepClock(double clockMs);

// Scales the clock for the life of a test scope and restores the rate it found.
class ScopedClockRate {
public:
    explicit ScopedClockRate(double rate);
    ~ScopedClockRate();
    ScopedClockRate(const ScopedClockRate&) = delete;
    ScopedClockRate& operator=(const ScopedClockRate&) = delete;

private:
    double m_previous;
};

// Stops the clock for the life of a test scope: it stands at the time it had and moves only when
// the test moves it. Every wait and sleep on it ends when the clock reaches its deadline (or its
// event comes), never earlier, whatever real time passes. When the scope ends the clock runs on
// from the time reached, at the rate it had. One at a time.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    // Moves the clock forward to `clockMs` (never back) and wakes the waits it ends.
    void advanceTo(double clockMs);

    // The earliest deadline ahead of the clock among the timed waits and sleeps in progress and
    // the deadlines others hold (TimedWaitEntry: a scheduler's pending tasks), once every one the
    // clock has reached is over: the threads the last move woke have left their waits. A woken
    // thread may not have begun its next wait yet; awaitDeadline waits for that. Empty when
    // there is no such deadline within `guard` of real time, which bounds a test whose code never
    // comes to wait; it measures nothing.
    std::optional<double> nextDeadline(std::chrono::milliseconds guard = std::chrono::seconds(20));
    // Whether a wait for the deadline `clockMs` comes to be in progress within `guard`.
    bool awaitDeadline(double clockMs, std::chrono::milliseconds guard = std::chrono::seconds(20));
    // Moves the clock to nextDeadline() and returns it.
    std::optional<double> advanceToNextDeadline(std::chrono::milliseconds guard = std::chrono::seconds(20));
    // Moves the clock from deadline to deadline, as nextDeadline finds them, until `done()`
    // holds; false when it still does not within `guard` of real time without a deadline to move
    // to. `done` is asked again whenever the clock's waits change, and at least every
    // millisecond: a test may serve its main thread in it.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = std::chrono::seconds(20));
};

namespace detail {

// For the timed waits of ClockWait.h. While the clock is stopped a waiter cannot be woken
// through the clock (it sleeps on a condition variable of its own), so it looks again after
// this real time span.
bool clockIsManual();
std::chrono::steady_clock::duration realDuration(double clockMs);
const std::chrono::steady_clock::duration MANUAL_CLOCK_RECHECK = std::chrono::milliseconds(1);

// A deadline known to the clock while the entry lives: a timed wait's from its start to its end,
// or a task's from the moment it is scheduled until it has run. ScopedManualClock reports them.
class TimedWaitEntry {
public:
    explicit TimedWaitEntry(double deadline);
    ~TimedWaitEntry();
    TimedWaitEntry(const TimedWaitEntry&) = delete;
    TimedWaitEntry& operator=(const TimedWaitEntry&) = delete;

private:
    double m_deadline;
};

}  // namespace detail

}  // namespace win32
