#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "tests/platform/win32/HangGuard.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <future>
#include <thread>

using FB::TestBrowserHost;

namespace {

// console.log("hello") as the system's log routine makes it: through the window's console.
void logThroughWindow(const FB::BrowserHostPtr& host, const FB::VariantList& args) {
    FB::DOM::WindowPtr window = host->getDOMWindow();
    ASSERT_TRUE(window);
    FB::JSObjectPtr console = window->getProperty<FB::JSObjectPtr>("console");
    console->Invoke("log", args);
}

}  // namespace

TEST(TestBrowserHost, RecordsConsoleCallsWithTheirThread) {
    auto host = boost::make_shared<TestBrowserHost>();
    // One argument that is itself a list: written out, since a braced list of one VariantList would
    // copy it with one compiler and nest it with another.
    logThroughWindow(host, FB::VariantList{FB::variant(FB::VariantList{"a", uint8_t(1)})});

    std::thread::id worker;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        logThroughWindow(host, FB::VariantList{"from worker"});
        done = true;
    });
    ASSERT_TRUE(host->pumpUntil([&] { return done.load(); }));
    thread.join();

    auto calls = host->consoleCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].args[0].is_of_type<FB::VariantList>());
    // Both ran on the main thread: the worker's call was carried over and waited for.
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[1].thread, std::this_thread::get_id());
    EXPECT_NE(calls[1].thread, worker);
}

TEST(TestBrowserHost, SwitchesTakeTheWindowOrConsoleAway) {
    auto host = boost::make_shared<TestBrowserHost>();
    host->setWindowMode(TestBrowserHost::WindowMode::NoWindow);
    EXPECT_FALSE(host->getDOMWindow());

    host->setWindowMode(TestBrowserHost::WindowMode::NoConsole);
    EXPECT_FALSE(host->getDOMWindow()->getJSObject()->HasProperty("console"));

    host->setWindowMode(TestBrowserHost::WindowMode::ThrowingConsole);
    EXPECT_THROW(logThroughWindow(host, FB::VariantList{}), FB::script_error);
    EXPECT_TRUE(host->consoleCalls().empty());
}

TEST(TestBrowserHost, ShutdownReleasesWaitingCallersAndRefusesNewOnes) {
    auto host = boost::make_shared<TestBrowserHost>();
    std::promise<bool> threw;
    std::thread waiting([&] {
        try {
            logThroughWindow(host, FB::VariantList{"never written"});
            threw.set_value(false);
        } catch (const FB::script_error&) {
            threw.set_value(true);
        }
    });
    // Once the worker's call is in the queue, shut down without pumping it.
    EXPECT_TRUE(host->waitUntilQueued(1));
    host->shutdown();
    std::future<bool> outcome = threw.get_future();
    EXPECT_TRUE(getWithinHangGuard(outcome, "the caller waiting for the main thread"));
    waiting.join();

    EXPECT_FALSE(host->ScheduleOnMainThread([] {}));
    EXPECT_THROW(logThroughWindow(host, FB::VariantList{}), FB::script_error);
    host->pump();
    EXPECT_TRUE(host->consoleCalls().empty());
}

TEST(TestBrowserHost, ScheduledCallsRunWhenPumped) {
    auto host = boost::make_shared<TestBrowserHost>();
    int ran = 0;
    EXPECT_TRUE(host->ScheduleOnMainThread([&] { ++ran; }));
    EXPECT_EQ(ran, 0);  // never inside the call that scheduled it
    EXPECT_EQ(host->pump(), 1);
    EXPECT_EQ(ran, 1);
}
