/*
 * Checks simulator::addSeconds against worked cases that cross minutes, days, month ends, a year
 * end and leap days, with 2024 and 2000 as leap years and 2023 and 2100 as common ones.
 */
#include "simulator/CalendarTime.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace simulator {

// Lives in simulator so that gtest finds it by argument lookup and prints a failing time as a
// date; the int casts make the small fields print as numbers.
void PrintTo(const CalendarTime& t, std::ostream* out) {
    *out << t.year << '-' << int(t.month) << '-' << int(t.day) << ' ' << int(t.hour) << ':' << int(t.minute) << ':'
         << int(t.second);
}

}  // namespace simulator

namespace {

using simulator::CalendarTime;

TEST(CalendarTime, AddingSecondsCrossesDaysMonthsYearsAndLeapDays) {
    struct Case {
        CalendarTime from;
        uint32_t seconds;
        CalendarTime to;
    };
    const std::vector<Case> cases = {
        {{2024, 5, 12, 7, 41, 9}, 0, {2024, 5, 12, 7, 41, 9}},
        {{2024, 5, 12, 7, 41, 9}, 52, {2024, 5, 12, 7, 42, 1}},
        {{2024, 2, 28, 23, 59, 58}, 100, {2024, 2, 29, 0, 1, 38}},
        {{2023, 2, 28, 23, 59, 59}, 1, {2023, 3, 1, 0, 0, 0}},
        {{2100, 2, 28, 12, 0, 0}, 86400, {2100, 3, 1, 12, 0, 0}},
        {{2000, 2, 28, 12, 0, 0}, 86400, {2000, 2, 29, 12, 0, 0}},
        {{1999, 12, 31, 23, 59, 59}, 1, {2000, 1, 1, 0, 0, 0}},
        {{2024, 4, 30, 22, 0, 0}, 3 * 3600, {2024, 5, 1, 1, 0, 0}},
        {{2024, 1, 1, 0, 0, 0}, 366u * 86400, {2025, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.to, simulator::addSeconds(c.from, c.seconds));
}

}  // namespace
