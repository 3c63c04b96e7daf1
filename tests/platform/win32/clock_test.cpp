#include "platform/win32/Clock.h"
#include "platform/win32/SyncApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

TEST(ClockTest, RefusesRatesThatAreNotPositiveNumbers) {
    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double rate : bad) {
        SCOPED_TRACE(rate);
        EXPECT_THROW(win32::setClockRate(rate), std::invalid_argument);
    }
    EXPECT_EQ(1.0, win32::clockRate());
}

TEST(ClockTest, StaysContinuousAcrossRateChanges) {
    const double before = win32::clockNowMs();
    {
        win32::ScopedClockRate fast(1000.0);
        EXPECT_GE(win32::clockNowMs(), before);
    }
    EXPECT_EQ(1.0, win32::clockRate());
    EXPECT_GE(win32::clockNowMs(), before);
}

TEST(ClockTest, FastClockSleepsInClockMilliseconds) {
    win32::ScopedClockRate fast(100.0);
    const auto realStart = std::chrono::steady_clock::now();
    const double start = win32::clockNowMs();
    const DWORD tickStart = GetTickCount();

    Sleep(3000);

    EXPECT_GE(win32::clockNowMs() - start, 3000.0);
    EXPECT_GE(GetTickCount() - tickStart, 2999u);
    // At real time this sleep would take 3 s; anything well below proves the rate applies.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(2500));
}

TEST(ClockTest, RaisingTheRateShortensASleepInProgress) {
    auto sleeper = std::async(std::launch::async, [] { Sleep(600000); });
    // Give the sleeper time to start at real time before the clock speeds up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    win32::ScopedClockRate fast(1.0e6);
    EXPECT_EQ(std::future_status::ready, sleeper.wait_for(std::chrono::seconds(20)));
}

}  // namespace
