#include "platform/ftd2xx/ClockScheduler.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A simulated unit lives in the module's static registry, which was filled before the clock was
// first read: at exit its scheduler goes after the clock's own state would, with a task still due
// (a trickled list that the page left unread). The browser must still end cleanly.
void exitWithATaskStillDue() {
    static ftd2xx::ClockScheduler scheduler;
    scheduler.runAt(win32::clockNowMs() + 60000.0, [] {});
    scheduler.cancelAll();  // the port's close, as the page goes
    scheduler.runAt(win32::clockNowMs() + 60000.0, [] {});
    std::exit(0);
}

TEST(ClockSchedulerDeathTest, AnExitWhileATaskIsDueEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithATaskStillDue(), testing::ExitedWithCode(0), "");
}

}  // namespace
