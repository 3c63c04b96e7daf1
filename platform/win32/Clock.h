#pragma once

// The one clock behind every wait and sleep of the system. The module runs it at real time;
// a test raises its rate so that the link's multi-second waits and pauses pass in milliseconds
// while the code under test still counts in its own milliseconds.

#include <chrono>
#include <cstdint>

namespace win32 {

// rate > 0: clock milliseconds that pass per real millisecond. Throws std::invalid_argument for
// a rate that is not a positive finite number. The clock stays continuous across the change.
void setClockRate(double rate);
double clockRate();

// Clock milliseconds since the process started, with sub-millisecond precision.
double clockNowMs();

// The real time span that `clockMs` clock milliseconds take at the current rate.
std::chrono::steady_clock::duration realDuration(double clockMs);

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

}  // namespace win32
