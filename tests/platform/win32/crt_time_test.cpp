#include "platform/win32/CrtTime.h"
#include "tests/platform/fit/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::tm localFields(int year, int month, int day, int hour, int minute, int second, int isDst) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = isDst;
    return fields;
}

// These tests run in Europe/Berlin, whatever the machine's zone: one hour ahead of UTC in winter,
// two in summer.
class CrtTime : public ::testing::Test {
    testsupport::ScopedTimeZone m_zone{"Europe/Berlin"};
};

TEST_F(CrtTime, RunsInTheBerlinZone) {
    const char* zone = std::getenv("TZ");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(std::string(zone), "Europe/Berlin");
    // The zone is in force, not only named: the Unix epoch was 01:00 in Berlin.
    std::tm local{};
    ASSERT_TRUE(win32::crtLocalTime(0, local));
    EXPECT_EQ(local.tm_hour, 1);
}

TEST_F(CrtTime, MakeTimeReadsLocalWallClockTime) {
    const struct {
        const char* name;
        std::tm fields;
        int64_t seconds;
    } cases[] = {
        {"winter, standard time", localFields(1989, 12, 31, 0, 0, 0, 0), 631062000},
        {"summer, daylight saving", localFields(2014, 7, 1, 12, 0, 0, 1), 1404208800},
        // With daylight saving off the fields are standard time, also in summer: the hour moves.
        {"summer, taken as standard time", localFields(2014, 7, 1, 12, 0, 0, 0), 1404212400},
        {"fields out of range are carried over", localFields(2014, 3, 13, 33, 7, 5, 0), 1394784425},
    };
    for (auto c : cases) EXPECT_EQ(win32::crtMakeTime(c.fields), c.seconds) << c.name;
}

TEST_F(CrtTime, LocalTimeAndMakeTimeAgree) {
    std::tm local{};
    ASSERT_TRUE(win32::crtLocalTime(1394784425, local));
    EXPECT_EQ(local.tm_year, 114);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 14);
    EXPECT_EQ(local.tm_hour, 9);
    EXPECT_EQ(local.tm_min, 7);
    EXPECT_EQ(local.tm_sec, 5);
    EXPECT_EQ(win32::crtMakeTime(local), 1394784425);
}

TEST_F(CrtTime, FixedTimeHoldsForItsScopeAndGivesTheLocalYear) {
    const int64_t real = win32::crtTime();
    EXPECT_LE(std::llabs(real - static_cast<int64_t>(std::time(nullptr))), 2);
    {
        // 23:30 UTC on New Year's Eve is already 2014 in Berlin.
        win32::ScopedFixedTime newYear(1388532600);
        EXPECT_EQ(win32::crtTime(), 1388532600);
        EXPECT_EQ(win32::crtCurrentYear(), 2014);
        {
            win32::ScopedFixedTime earlier(1388532600 - 3600);
            EXPECT_EQ(win32::crtCurrentYear(), 2013);
        }
        EXPECT_EQ(win32::crtTime(), 1388532600);
    }
    EXPECT_LE(std::llabs(win32::crtTime() - static_cast<int64_t>(std::time(nullptr))), 2);
}

}  // namespace
