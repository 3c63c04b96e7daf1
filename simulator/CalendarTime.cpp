/*
 * Adds seconds to a CalendarTime by turning it into seconds counted from a fixed day, adding, and
 * then turning the day count back into year, month and day. The time of day comes from the
 * remainder.
 */
#include "simulator/CalendarTime.h"

namespace simulator {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back; eras of 400 years keep the
// arithmetic exact without a table of month lengths.
int64_t daysFromCivil(int64_t year, uint32_t month, uint32_t day) {
    // Years are counted from March, so the leap day falls last: January and February belong to the
    // year before. dayOfYear counts from March 1, e.g. month 4, day 1 gives (153*1+2)/5 = 31, and
    // month 1, day 1 gives 306.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const uint32_t yearOfEra = static_cast<uint32_t>(year - era * 400);
    const uint32_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const uint32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 Gregorian years: 365*400 plus 97 leap days.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t& year, uint32_t& month, uint32_t& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const uint32_t dayOfEra = static_cast<uint32_t>(days - era * 146097);
    // Removes the leap days the era has passed before dividing by 365, so the last day of an era
    // (dayOfEra 146096) still gives yearOfEra 399: (146096 - 100 + 4 - 1) / 365.
    const uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const uint32_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

bool operator==(const CalendarTime& a, const CalendarTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

CalendarTime addSeconds(const CalendarTime& time, uint32_t seconds) {
    const int64_t start =
        daysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    const int64_t later = start + seconds;
    const int64_t days = later / 86400;  // never negative for the years the unit can store
    const int64_t secondOfDay = later % 86400;

    int64_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    civilFromDays(days, year, month, day);
    CalendarTime result;
    result.year = static_cast<uint16_t>(year);
    result.month = static_cast<uint8_t>(month);
    result.day = static_cast<uint8_t>(day);
    result.hour = static_cast<uint8_t>(secondOfDay / 3600);
    result.minute = static_cast<uint8_t>(secondOfDay / 60 % 60);
    result.second = static_cast<uint8_t>(secondOfDay % 60);
    return result;
}

}  // namespace simulator
