// Page calls whose outcome must not depend on how fast the machine runs the threads.
#pragma once

#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <functional>

// Makes the page calls of `start` with the clock stopped, then moves it from deadline to deadline
// while the main thread serves the page, until `done` holds; from there the clock runs on. An
// answer the unit gives at once cannot miss a wait of the link, however late the device's thread
// delivers it: the first connect of a plugin object's life waits only 3 s, 150 ms of real time on
// the tests' fast clock. It holds for the writes the main thread makes, in `start` or in a page
// handler: a reader thread's own write (a resend) may come after the clock has moved past the wait
// of the run it starts, so a test of one steps the clock from deadline to deadline instead. False
// when `start` failed fatally or `done` never came.
inline bool runOnStoppedClock(FB::TestBrowserHost& host, const std::function<void()>& start,
                              const std::function<bool()>& done) {
    win32::ScopedManualClock stopped;
    start();
    if (::testing::Test::HasFatalFailure()) return false;
    return stopped.runUntil([&] {
        host.pump();
        return done();
    });
}
