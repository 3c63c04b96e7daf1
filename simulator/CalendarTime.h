// The unit's wall-clock time as it stores it: a calendar date and time of day with no time zone.
// Adding seconds is plain calendar arithmetic, so the stored times never depend on the time zone
// or the daylight-saving rules of the machine the unit is simulated on.
#pragma once

#include <cstdint>

namespace simulator {

struct CalendarTime {
    uint16_t year;  // full year; the unit stores its last two digits
    uint8_t month;  // 1 to 12
    uint8_t day;    // 1 to 31
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

bool operator==(const CalendarTime& a, const CalendarTime& b);

// The time `seconds` later, across days, months and years (leap years included).
CalendarTime addSeconds(const CalendarTime& time, uint32_t seconds);

}  // namespace simulator
