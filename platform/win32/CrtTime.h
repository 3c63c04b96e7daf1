#pragma once

// The C runtime's calendar time: the current time, the current year, and the conversions between
// seconds since 1970-01-01 00:00:00 UTC and local broken-down time, all with 64-bit seconds.
// A test can fix the current time for a scope, so that rules built on "now" (the century of a
// two-digit year, a file's creation time) can be checked on any day.

#include <cstdint>
#include <ctime>

namespace win32 {

// Seconds since 1970-01-01 00:00:00 UTC, like the runtime's 64-bit time().
int64_t crtTime();

// The full calendar year of crtTime() in local time.
int32_t crtCurrentYear();

// Like the runtime's 64-bit localtime: false when the time cannot be converted.
bool crtLocalTime(int64_t seconds, std::tm& local);

// Like the runtime's 64-bit mktime: reads `local` as local time, honouring tm_isdst (0 takes the
// fields as standard time), normalises it in place, and returns seconds since the epoch, or -1
// when the time cannot be represented.
int64_t crtMakeTime(std::tm& local);

// Fixes what crtTime() returns while it lives, and restores what it found.
class ScopedFixedTime {
public:
    explicit ScopedFixedTime(int64_t seconds);
    ~ScopedFixedTime();
    ScopedFixedTime(const ScopedFixedTime&) = delete;
    ScopedFixedTime& operator=(const ScopedFixedTime&) = delete;

private:
    bool m_wasFixed;
    int64_t m_previous;
};

}  // namespace win32
