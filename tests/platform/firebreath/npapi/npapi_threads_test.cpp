// Page objects used from other threads: calls carried to the main thread while the caller waits,
// callers released when the instance goes, and page objects let go of only on the main thread.
#include "platform/firebreath/DOM.h"
#include "platform/firebreath/script_error.h"
#include "tests/platform/firebreath/npapi/BridgeFixture.h"
#include "tests/platform/win32/HangGuard.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// An empty pointer when the host has no window.
FB::JSObjectPtr windowObject(const FB::BrowserHostPtr& host) {
    FB::DOM::WindowPtr window = host->getDOMWindow();
    return window ? window->getJSObject() : FB::JSObjectPtr();
}

}  // namespace

TEST_F(BridgeTest, AnotherThreadsConsoleLineIsWrittenOnTheMainThreadWhileItWaits) {
    ASSERT_TRUE(newInstance());
    FB::BrowserHostPtr host = plugin()->host();
    std::atomic<bool> done{false};
    std::string error;
    // Each page-object call made on this thread waits for the main thread to run it.
    std::thread reader([&] {
        try {
            FB::DOM::WindowPtr window = host->getDOMWindow();
            ASSERT_TRUE(window);
            ASSERT_TRUE(window->getJSObject()->HasProperty("console"));
            FB::JSObjectPtr console = window->getProperty<FB::JSObjectPtr>("console");
            // The single list argument is written by the fake console as one array line.
            console->Invoke("log", FB::VariantList{FB::variant(FB::VariantList{"reading", 3, 2.5})});
            console->Invoke("log", FB::VariantList{FB::variant(FB::VariantList{})});
        } catch (const std::exception& e) {
            error = e.what();
        }
        done = true;
    });
    // Only pumping runs the reader's queued calls; without it the reader's calls are never carried
    // out.
    ASSERT_TRUE(m_browser->pumpUntil([&] { return done.load(); }));
    reader.join();
    // Any exception text from the thread lands in error, so an empty string means none.
    EXPECT_EQ(error, "");
    EXPECT_EQ(m_browser->consoleLines(), (std::vector<std::string>{"[\"reading\",3,2.5]", "[]"}));
}

TEST_F(BridgeTest, DestroyReleasesAThreadWaitingForTheMainThread) {
    ASSERT_TRUE(newInstance());
    FB::JSObjectPtr window = windowObject(plugin()->host());
    ASSERT_TRUE(window);
    auto reader = std::async(std::launch::async, [&]() -> std::string {
        try {
            // Called off the main thread, this queues a call for the main thread and waits for it.
            window->HasProperty("console");
            return "answered";
        } catch (const FB::script_error& e) {
            return e.what();
        }
    });
    // Waiting until the call is queued makes sure destroy happens while the reader is still
    // waiting.
    EXPECT_TRUE(m_browser->waitForQueuedCall());
    EXPECT_EQ(m_browser->queuedCalls(), 1u);
    destroyInstance();  // the browser has not run the call yet, and now never will for this instance
    // Destroy releases the waiter with a script error naming the shut-down host.
    EXPECT_EQ(getWithinHangGuard(reader, "the caller waiting for the main thread"), "The browser host has shut down");
    EXPECT_EQ(m_browser->pump(), 1);  // the browser still runs its queued call: it does nothing
    EXPECT_THROW(window->HasProperty("console"), FB::script_error);
    // After shutdown InvokeAsync answers false instead of queuing anything.
    EXPECT_FALSE(window->InvokeAsync("", FB::VariantList{}, nullptr));
}

TEST_F(BridgeTest, EventsQueuedForADestroyedInstanceAreDropped) {
    ASSERT_TRUE(newInstance());
    int calls = 0;
    NPObject* listener = m_browser->newFunction([&calls](const NPVariant*, uint32_t, NPVariant*) {
        ++calls;
        return true;
    });
    call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::object(listener)});
    call("fire", {FakeBrowser::text("onPing")});
    // One listener gives one queued delivery.
    EXPECT_EQ(m_browser->queuedCalls(), 1u);
    destroyInstance();
    // The queued delivery still runs but finds its instance gone, so the listener is never called.
    m_browser->pump();
    EXPECT_EQ(calls, 0);
    FakeBrowser::release(listener);
}

TEST_F(BridgeTest, AListenerMayRemoveThePluginWhileItsEventIsDelivered) {
    ASSERT_TRUE(newInstance());
    int calls = 0;
    NPObject* listener = m_browser->newFunction([this, &calls](const NPVariant*, uint32_t, NPVariant*) {
        ++calls;
        destroyInstance();  // the page removes the plugin's element inside its handler
        return true;
    });
    call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::object(listener)});
    NPObject* second = m_browser->newFunction([&calls](const NPVariant*, uint32_t, NPVariant*) {
        ++calls;
        return true;
    });
    call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::object(second)});
    call("fire", {FakeBrowser::text("onPing")});
    m_browser->pump();
    EXPECT_EQ(calls, 1) << "the second handler's call was withdrawn with the instance";
    EXPECT_FALSE(m_instanceAlive);
    FakeBrowser::release(listener);
    FakeBrowser::release(second);
}

TEST_F(BridgeTest, APageObjectDroppedOnAnotherThreadIsReleasedOnTheMainThread) {
    ASSERT_TRUE(newInstance());
    FB::DOM::WindowPtr window = plugin()->host()->getDOMWindow();
    FB::JSObjectPtr arrayClass = window->getProperty<FB::JSObjectPtr>("Array");
    NPVariant arrayValue;
    ASSERT_TRUE(m_browser->getProperty(m_browser->window(), "Array", &arrayValue));
    NPObject* arrayObject = arrayValue.value.objectValue;
    FakeBrowser::releaseVariant(arrayValue);
    // The count taken after the test gave back its own reference from getProperty.
    const uint32_t heldByTheWrapper = arrayObject->referenceCount;

    // The only FB::JSObjectPtr is moved into the worker and reset there, so the last wrapper is
    // dropped off the main thread.
    auto reader = std::async(std::launch::async, [held = std::move(arrayClass)]() mutable { held.reset(); });
    getWithinHangGuard(reader, "the thread that drops the page object");
    // The count is unchanged: the release waits for main-thread work.
    EXPECT_EQ(arrayObject->referenceCount, heldByTheWrapper) << "released off the main thread";
    m_browser->pump();
    // The pump's main-thread work let go of one reference.
    EXPECT_EQ(arrayObject->referenceCount, heldByTheWrapper - 1);
}

// Every kind of page call first lets go of what other threads dropped, and each of them fails on a
// scripting object the browser has cut loose, with the page told why.
TEST_F(BridgeTest, EachKindOfPageCallReleasesParkedObjectsFirstAndFailsOnceCutLoose) {
    ASSERT_TRUE(newInstance());
    struct Kind {
        const char* name;
        std::function<std::string()> make;
    };
    const Kind kinds[] = {
        {"method", [this] { return call("echo", {FakeBrowser::integer(1)}); }},
        {"property read", [this] { return get("text"); }},
        {"property write", [this] { return set("text", FakeBrowser::text("x")); }},
    };
    NPVariant arrayValue;
    ASSERT_TRUE(m_browser->getProperty(m_browser->window(), "Array", &arrayValue));
    NPObject* arrayObject = arrayValue.value.objectValue;
    FakeBrowser::releaseVariant(arrayValue);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A fresh wrapper each round, dropped on another thread so that its release is parked for
        // the next page call.
        FB::JSObjectPtr held = plugin()->host()->getDOMWindow()->getProperty<FB::JSObjectPtr>("Array");
        const uint32_t heldByTheWrapper = arrayObject->referenceCount;
        auto dropping = std::async(std::launch::async, [dropped = std::move(held)]() mutable { dropped.reset(); });
        getWithinHangGuard(dropping, "the thread that drops the page object");
        EXPECT_EQ(arrayObject->referenceCount, heldByTheWrapper);
        // The call must succeed, with no "throws" prefix, and it lets go of the parked object
        // first.
        EXPECT_EQ(kind.make().rfind("throws", 0), std::string::npos);
        EXPECT_EQ(arrayObject->referenceCount, heldByTheWrapper - 1) << "the call let go of it";
    }
    NPObject* object = scriptable();
    object->_class->invalidate(object);
    // Once cut loose, every kind of call fails with the same message.
    for (const Kind& kind : kinds) EXPECT_EQ(kind.make(), "throws: The plugin is gone") << kind.name;
}
