// FIT times worked out by the calendar alone: the seconds from 1989-12-31 00:00:00 to a wall-clock
// time, with no time zone and no daylight saving, which is what the encoders must produce whatever
// zone they run in.
#pragma once

#include <cstdint>

namespace testsupport {

inline int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

inline uint32_t fitSeconds(int year, int month, int day, int hour, int minute, int second) {
    const int64_t days = daysFromCivil(year, month, day) - daysFromCivil(1989, 12, 31);
    return static_cast<uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// Seconds since 1970 of a UTC time, for fixing "now".
inline int64_t unixSeconds(int year, int month, int day, int hour = 12) {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600;
}

}  // namespace testsupport
