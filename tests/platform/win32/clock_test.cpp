#include "platform/win32/Clock.h"
#include "platform/win32/SyncApi.h"
#include "tests/platform/win32/HangGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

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
    win32::ScopedClockRate fast(1.0e6);
    const double start = win32::clockNowMs();
    const DWORD tickStart = GetTickCount();

    // An hour of the clock: at real time the guard below would give up long before it ends.
    auto sleeper = std::async(std::launch::async, [] { Sleep(3600000); });
    getWithinHangGuard(sleeper, "the sleeper");

    EXPECT_GE(win32::clockNowMs() - start, 3600000.0);
    EXPECT_GE(GetTickCount() - tickStart, 3599999u);
}

TEST(ClockTest, RaisingTheRateShortensASleepInProgress) {
    std::optional<win32::ScopedManualClock> stopped(std::in_place);
    auto sleeper = std::async(std::launch::async, [] { Sleep(600000); });
    // Once the sleeper is known to the clock it sleeps; the clock runs on at the raised rate. Not
    // an ASSERT: leaving here would wait for the sleeper on the stopped clock for ever.
    EXPECT_TRUE(stopped->nextDeadline());
    win32::ScopedClockRate fast(1.0e6);
    stopped.reset();
    getWithinHangGuard(sleeper, "the sleeper");
}

// Every kind of timed wait ends when the stopped clock reaches its deadline, and not a moment
// before, however long the real wait: the moves of the clock alone decide.
struct TimedWait {
    const char* name;
    std::function<DWORD(HANDLE event, DWORD ms)> wait;
};

const TimedWait TIMED_WAITS[] = {
    {"Sleep",
     [](HANDLE, DWORD ms) {
         Sleep(ms);
         return DWORD(WAIT_TIMEOUT);
     }},
    {"WaitForSingleObject", [](HANDLE event, DWORD ms) { return WaitForSingleObject(event, ms); }},
};

TEST(ManualClockTest, AWaitEndsWhenTheClockReachesItsDeadlineAndNotBefore) {
    for (const TimedWait& kind : TIMED_WAITS) {
        SCOPED_TRACE(kind.name);
        win32::ScopedManualClock clock;
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        const double start = win32::clockNowMs();
        auto waiter = std::async(std::launch::async, [&] {
            const DWORD result = kind.wait(event, 3000);
            return std::make_pair(result, win32::clockNowMs());
        });
        // Not an ASSERT: leaving the loop would wait for the waiter on the stopped clock for ever.
        EXPECT_EQ(clock.nextDeadline(), start + 3000);
        clock.advanceTo(start + 2999.5);
        // Still waiting: nothing is due, and the wait is still the next deadline.
        EXPECT_EQ(clock.nextDeadline(), start + 3000);
        EXPECT_EQ(std::future_status::timeout, waiter.wait_for(std::chrono::seconds(0)));
        clock.advanceTo(start + 3000);
        const auto [result, endedAt] = getWithinHangGuard(waiter, "the waiter");
        EXPECT_EQ(result, DWORD(WAIT_TIMEOUT));
        EXPECT_EQ(endedAt, start + 3000);
        CloseHandle(event);
    }
}

TEST(ManualClockTest, AnEventEndsAWaitWithoutTheClockMoving) {
    win32::ScopedManualClock clock;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const double start = win32::clockNowMs();
    auto waiter = std::async(std::launch::async, [event] { return WaitForSingleObject(event, 3000); });
    ASSERT_TRUE(clock.nextDeadline());
    SetEvent(event);
    EXPECT_EQ(getWithinHangGuard(waiter, "the waiter"), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(win32::clockNowMs(), start);
    CloseHandle(event);
}

// A sleep and a timed wait that end at the same instant each take one deadline away, whichever
// goes first: the clock still finds the deadlines that come after them.
TEST(ManualClockTest, DeadlinesOfTheSameInstantGoOneByOne) {
    win32::ScopedManualClock clock;
    const double start = win32::clockNowMs();
    auto sleeper = std::async(std::launch::async, [] { Sleep(1000); });
    EXPECT_TRUE(clock.awaitDeadline(start + 1000));
    { const win32::detail::TimedWaitEntry wait(start + 1000); }  // ends before the sleep
    clock.advanceTo(start + 1000);
    getWithinHangGuard(sleeper, "the sleeper");
    auto later = std::async(std::launch::async, [] { Sleep(500); });
    EXPECT_EQ(clock.nextDeadline(std::chrono::seconds(5)), start + 1500);
    clock.advanceTo(start + 1500);
    getWithinHangGuard(later, "the later sleeper");
}

TEST(ManualClockTest, RunUntilMovesFromDeadlineToDeadlineUpToTheLast) {
    win32::ScopedManualClock clock;
    const double start = win32::clockNowMs();
    std::mutex mutex;
    std::vector<std::pair<int, double>> woken;
    std::vector<std::thread> sleepers;
    for (int ms : {3000, 1000, 2000}) {
        sleepers.emplace_back([&, ms] {
            Sleep(static_cast<DWORD>(ms));
            std::lock_guard<std::mutex> lock(mutex);
            woken.emplace_back(ms, win32::clockNowMs());
        });
    }
    const auto all = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return woken.size() == 3;
    };
    // Each sleeper must be known to the clock before it moves, or a late one would start later.
    for (double ms : {1000.0, 2000.0, 3000.0}) ASSERT_TRUE(clock.awaitDeadline(start + ms));
    ASSERT_TRUE(clock.runUntil(all));
    for (std::thread& sleeper : sleepers) sleeper.join();
    // A sleeper goes on once its sleep is over, so the clock may have moved on when it notes the
    // time; never before its deadline, and never past the last one.
    for (const auto& [ms, endedAt] : woken) EXPECT_GE(endedAt, start + ms) << ms;
    EXPECT_EQ(win32::clockNowMs(), start + 3000);
}

}  // namespace
