/*
 * Exercises the event calls of the handle-based sync layer: creating auto- or manual-reset events
 * with an initial state, SetEvent, ResetEvent, WaitForSingleObject, CloseHandle, and the shared
 * Event object that eventFromHandle returns. Waits that could block run on std::async threads and
 * are collected through getWithinHangGuard. Timed waits run under ScopedClockRate, so timeouts are
 * measured on the sped-up clock that clockNowMs reads. Several cases close a handle while another
 * thread still uses it, checking that stale handles are refused while an Event reference taken
 * earlier keeps working.
 */
#include "platform/win32/Clock.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/SyncApi.h"
#include "tests/platform/win32/HangGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

namespace {

// A handle the table never gave out, one it gave out and took back, and null.
struct BadHandle {
    const char* name;
    std::function<HANDLE()> make;
};

// Each entry builds its handle when called, so the "closed" handle is a value the table really
// gave out and then took back.
const BadHandle BAD_HANDLES[] = {
    {"null", [] { return HANDLE(nullptr); }},
    {"unknown", [] { return reinterpret_cast<HANDLE>(uintptr_t(0x7)); }},
    {"closed",
     [] {
         HANDLE h = CreateEventW(nullptr, FALSE, FALSE, L"");
         CloseHandle(h);
         return h;
     }},
};

TEST(EventTest, RefusesNullClosedAndUnknownHandlesOnEveryCall) {
    for (const BadHandle& bad : BAD_HANDLES) {
        SCOPED_TRACE(bad.name);
        const HANDLE h = bad.make();
        EXPECT_EQ(FALSE, SetEvent(h));
        EXPECT_EQ(FALSE, ResetEvent(h));
        EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(h, 0));
        // An INFINITE wait on a bad handle has to fail at once; running it on its own thread lets
        // the guard bound how long the case waits for it.
        auto endless = std::async(std::launch::async, [h] { return WaitForSingleObject(h, INFINITE); });
        EXPECT_EQ(WAIT_FAILED, getWithinHangGuard(endless, "the endless wait"));
        // Closing is refused too, so the "closed" handle can be closed a second time without
        // effect.
        EXPECT_EQ(FALSE, CloseHandle(h));
        EXPECT_EQ(nullptr, win32::eventFromHandle(h));
    }
}

TEST(EventTest, AutoResetEventReleasesOneWaitPerSignal) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, L"");
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0));
    EXPECT_EQ(TRUE, SetEvent(h));
    // Two signals with no wait in between leave a single signal, so exactly one zero-timeout wait
    // succeeds.
    EXPECT_EQ(TRUE, SetEvent(h));  // signals do not add up
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0));
    EXPECT_EQ(TRUE, CloseHandle(h));
}

TEST(EventTest, InitialStateAndManualResetAreHonoured) {
    // An auto-reset event created signalled: the first wait consumes the signal and the second
    // times out.
    HANDLE autoSet = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(autoSet, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(autoSet, 0));

    // A manual-reset event stays signalled across waits until ResetEvent clears it.
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));
    EXPECT_EQ(TRUE, ResetEvent(manual));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 0));

    CloseHandle(autoSet);
    CloseHandle(manual);
}

// A closed value is not given out again, so a stale handle can never reach a newer event.
TEST(EventTest, HandlesAreNeverReused) {
    HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(first);
    HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(first, 0));
    CloseHandle(second);
}

TEST(EventTest, TimeoutIsMeasuredOnTheFastClock) {
    // At rate 100, the 3000 ms timeout is about 30 ms of real time; the check compares clock time,
    // not wall time.
    win32::ScopedClockRate fast(100.0);
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const double start = win32::clockNowMs();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 3000));
    EXPECT_GE(win32::clockNowMs() - start, 3000.0);
    CloseHandle(h);
}

TEST(EventTest, SignalFromAnotherThreadWakesAWaiter) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto waiter = std::async(std::launch::async, [h] { return WaitForSingleObject(h, INFINITE); });
    EXPECT_EQ(TRUE, SetEvent(h));
    EXPECT_EQ(WAIT_OBJECT_0, getWithinHangGuard(waiter, "the waiter"));
    CloseHandle(h);
}

TEST(EventTest, ClosingAHandleUnderAWaiterIsSafe) {
    // The close lands before, during or after the waiter takes its reference; whichever it is,
    // the waiter either is refused or waits out its time, and nothing touches freed memory.
    win32::ScopedClockRate fast(1000.0);
    // Even rounds close at once and odd rounds yield first, so the close falls on both sides of
    // the waiter's lookup; at rate 1000 the 50 ms wait is very short in real time.
    for (int round = 0; round < 50; ++round) {
        HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        auto waiter = std::async(std::launch::async, [h] { return WaitForSingleObject(h, 50); });
        if (round % 2 == 1) std::this_thread::yield();
        EXPECT_EQ(TRUE, CloseHandle(h));
        const DWORD result = getWithinHangGuard(waiter, "the waiter");
        EXPECT_TRUE(result == WAIT_TIMEOUT || result == WAIT_FAILED) << result;
    }
}

TEST(EventTest, AHeldReferenceStillSignalsAfterTheHandleIsClosed) {
    // The driver keeps its own reference to a registered event and signals through it, whatever
    // the owner of the handle does meanwhile.
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // This reference keeps the Event alive after CloseHandle removes the handle from the table.
    std::shared_ptr<win32::Event> held = win32::eventFromHandle(h);
    ASSERT_NE(nullptr, held);
    std::promise<void> started;
    auto waiter = std::async(std::launch::async, [h, &started] {
        // Take the waiter's reference before the handle goes away.
        auto mine = win32::eventFromHandle(h);
        started.set_value();
        return mine->wait(INFINITE);
    });
    // The waiter must have taken its own reference before the close, because a lookup on a closed
    // handle returns nullptr.
    std::future<void> waiterStarted = started.get_future();
    getWithinHangGuard(waiterStarted, "the waiter taking its reference");
    EXPECT_EQ(TRUE, CloseHandle(h));
    // Setting through the held reference wakes the waiter through its own reference, so wait
    // returns true.
    held->set();
    EXPECT_TRUE(getWithinHangGuard(waiter, "the waiter"));
}

}  // namespace
