// The page's view of the plugin: methods, properties, errors and event listeners.
#include "platform/firebreath/npapi/NpapiScriptableObject.h"
#include "tests/platform/firebreath/npapi/BridgeFixture.h"

#include <thread>

namespace {

// A page function that records each call: its arguments, described, and the thread that ran it.
struct PageListener {
    // The lambda captures this, so a PageListener has to stay where it was made while its function
    // can still be called.
    explicit PageListener(FakeBrowser& browser)
        : function(browser.newFunction([this](const NPVariant* args, uint32_t count, NPVariant*) {
              std::string line;
              // Arguments are joined by single spaces: ("onPing", {result: "ok"}) is recorded as
              // "\"onPing\" {\"result\":\"ok\"}".
              for (uint32_t i = 0; i < count; ++i) line += (i ? " " : "") + FakeBrowser::describe(args[i]);
              calls.push_back(line);
              threads.push_back(std::this_thread::get_id());
              return true;
          })) {}
    // Gives back the reference taken by newFunction.
    ~PageListener() { FakeBrowser::release(function); }
    NPVariant value() const { return FakeBrowser::object(function); }

    NPObject* function;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
};

}  // namespace

TEST_F(BridgeTest, ErrorsReachThePageAsExceptionsWithTheirMessage) {
    ASSERT_TRUE(newInstance());
    // Each row names a method, its arguments and the exact outcome. Script errors and plain
    // exceptions both carry their message, and argument checks report a position counted from 1.
    const struct {
        const char* method;
        std::vector<NPVariant> args;
        const char* outcome;
    } cases[] = {
        {"fail", {}, "throws: The device said no"},
        {"failPlainly", {}, "throws: plain failure"},
        {"noSuchMethod", {}, "throws: No such method: noSuchMethod"},
        {"make", {FakeBrowser::integer(1), FakeBrowser::integer(2)}, "throws: Too many arguments"},
        {"sum", {FakeBrowser::integer(1)}, "throws: Invalid argument 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.method, c.args), c.outcome) << c.method;
}

TEST_F(BridgeTest, PropertiesReadWriteAndRefuseWritesToReadOnlyOnes) {
    ASSERT_TRUE(newInstance());
    // m_text starts empty, so the first read gives an empty string.
    EXPECT_EQ(get("text"), "\"\"");
    EXPECT_EQ(set("text", FakeBrowser::text("hello")), "undefined");
    EXPECT_EQ(get("text"), "\"hello\"");
    EXPECT_EQ(set("text", FakeBrowser::integer(42)), "undefined");  // the setter takes text
    // The integer 42 was converted to the text "42" to fit the string parameter.
    EXPECT_EQ(get("text"), "\"42\"");
    EXPECT_EQ(get("version"), "\"1.0.1.8\"");
    EXPECT_EQ(set("version", FakeBrowser::text("2")), "throws: Property is read-only: version");
    // The refused write left the value as it was.
    EXPECT_EQ(get("version"), "\"1.0.1.8\"");
    EXPECT_EQ(get("nothing"), "throws: No such property: nothing");
}

TEST_F(BridgeTest, MethodAnswersDependOnlyOnTheName) {
    ASSERT_TRUE(newInstance());
    // hasMethod is true for registered methods and for the four listener methods the bridge
    // provides; properties and unregistered names answer false.
    for (const char* name : {"addEventListener", "removeEventListener", "attachEvent", "detachEvent", "echo", "fire"})
        EXPECT_TRUE(m_browser->hasMethod(scriptable(), name)) << name;
    for (const char* name : {"text", "version", "dispatchEvent", "toString"})
        EXPECT_FALSE(m_browser->hasMethod(scriptable(), name)) << name;
    // A scripting object cut loose by the browser still answers "yes" for the listener methods,
    // which the browser may have remembered for the whole class.
    NPObject* object = scriptable();
    // invalidate is what the browser calls to cut the object loose from its instance.
    object->_class->invalidate(object);
    EXPECT_TRUE(m_browser->hasMethod(object, "addEventListener"));
    // Apart from that "yes", any call on the cut-loose object throws.
    EXPECT_EQ(call("echo", {FakeBrowser::integer(1)}), "throws: The plugin is gone");
}

TEST_F(BridgeTest, ListenersRunLaterOnTheMainThreadWithTheEventsArguments) {
    ASSERT_TRUE(newInstance());
    // Three listeners: one added, one attached by the prefixed name, and one attached by the name
    // as addEventListener takes it.
    PageListener added(*m_browser), attached(*m_browser), attachedByPageName(*m_browser);
    EXPECT_EQ(call("addEventListener", {FakeBrowser::text("onPing"), added.value(), FakeBrowser::boolean(false)}),
              "undefined");
    // Adding the same function again keeps one listener, as on a page element.
    call("addEventListener", {FakeBrowser::text("onPing"), added.value()});
    // attachEvent takes the name with one more "on", so "ononPing" reaches the same event as
    // addEventListener("onPing"), while attachEvent("onPing") hears nothing.
    call("attachEvent", {FakeBrowser::text("ononPing"), attached.value()});
    call("attachEvent", {FakeBrowser::text("onPing"), attachedByPageName.value()});

    // fire adds "on", so this fires "ononPing".
    EXPECT_EQ(call("fire", {FakeBrowser::text("onPing")}), "undefined");
    EXPECT_TRUE(added.calls.empty()) << "a handler never runs inside the call that fired its event";
    // pump runs the browser's queued calls on this thread, which is where the listeners run.
    m_browser->pump();
    EXPECT_EQ(added.calls, std::vector<std::string>{"\"onPing\" {\"result\":\"ok\"}"});
    EXPECT_EQ(attached.calls, added.calls);
    EXPECT_TRUE(attachedByPageName.calls.empty());

    call("fireFromThread", {FakeBrowser::text("onPing")});
    m_browser->pump();
    ASSERT_EQ(added.calls.size(), 2u);
    // The second call came through fireFromThread, yet its listener ran on the test's thread.
    EXPECT_EQ(added.threads[1], std::this_thread::get_id());

    call("removeEventListener", {FakeBrowser::text("onPing"), added.value()});
    // detachEvent takes the same prefixed name as attachEvent.
    call("detachEvent", {FakeBrowser::text("ononPing"), attached.value()});
    call("fire", {FakeBrowser::text("onPing")});
    m_browser->pump();
    // Both counts stay at 2, so the removed listeners heard nothing more.
    EXPECT_EQ(added.calls.size(), 2u);
    EXPECT_EQ(attached.calls.size(), 2u);
}

// A request's progress is queued per listener, its final event by one main-thread step that calls
// the listeners itself: through the browser's queue the page still hears them in that order.
TEST_F(BridgeTest, AQueuedEventReachesThePageBeforeAStepQueuedAfterIt) {
    ASSERT_TRUE(newInstance());
    PageListener heard(*m_browser);
    call("addEventListener", {FakeBrowser::text("onProgress"), heard.value()});
    call("addEventListener", {FakeBrowser::text("onDone"), heard.value()});
    // The progress event is queued per listener and the done step is queued after it, so nothing
    // reaches the page before the pump.
    call("progressThenDone", {FakeBrowser::text("onProgress"), FakeBrowser::text("onDone")});
    EXPECT_TRUE(heard.calls.empty());
    m_browser->pump();
    EXPECT_EQ(heard.calls,
              (std::vector<std::string>{"\"onProgress\" {\"result\":\"ok\"}", "\"onDone\" {\"result\":\"ok\"}"}));
    // Both events, including the one fired from the worker, ran on the test's thread.
    for (const std::thread::id& thread : heard.threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

// A listener whose call the browser reports as failed is told of in one console line naming the
// event and the error, and the listeners after it still hear: on both roads of delivery, an event
// queued per listener and a main-thread step that calls the listeners itself.
TEST_F(BridgeTest, AFailedListenerIsToldOfOnTheConsoleAndTheOthersStillHear) {
    ASSERT_TRUE(newInstance());
    // A function that returns false is the browser reporting the call as failed.
    NPObject* failing = m_browser->newFunction([](const NPVariant*, uint32_t, NPVariant*) { return false; });
    PageListener after(*m_browser);
    call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::object(failing)});
    call("addEventListener", {FakeBrowser::text("onPing"), after.value()});
    const struct {
        const char* road;
        const char* method;
        std::vector<NPVariant> args;
    } roads[] = {
        {"queued per listener", "fire", {FakeBrowser::text("onPing")}},
        {"called by a main-thread step",
         "progressThenDone",
         {FakeBrowser::text("onOther"), FakeBrowser::text("onPing")}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // Lines and calls are counted before each road, so only what that road adds is compared.
        const size_t lines = m_browser->consoleLines().size();
        const size_t heard = after.calls.size();
        call(road.method, road.args);
        m_browser->pump();
        const std::vector<std::string> all = m_browser->consoleLines();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(lines), all.end()),
                  std::vector<std::string>{"[\"Error in a listener of onPing: \",\"Calling a page object failed\"]"});
        // The listener added after the failing one still heard the event once.
        EXPECT_EQ(after.calls.size(), heard + 1);
    }
    FakeBrowser::release(failing);
}

TEST_F(BridgeTest, ListenerCallsWithoutAFunctionChangeNothing) {
    ASSERT_TRUE(newInstance());
    // A null listener or a missing one is accepted and changes nothing, while a non-function such
    // as 3 is refused at its position.
    EXPECT_EQ(call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::nothing(NPVariantType_Null)}),
              "undefined");
    EXPECT_EQ(call("addEventListener", {FakeBrowser::text("onPing")}), "undefined");
    EXPECT_EQ(call("addEventListener", {FakeBrowser::text("onPing"), FakeBrowser::integer(3)}),
              "throws: Invalid argument 2");
    EXPECT_EQ(call("addEventListener", {}), "throws: Invalid argument 1");
    call("fire", {FakeBrowser::text("onPing")});
    // pump returns the number of queued calls it ran; zero shows that no listener was registered.
    EXPECT_EQ(m_browser->pump(), 0);
}

TEST_F(BridgeTest, TheElementsOwnEventTypesGoToItsDomMethods) {
    ASSERT_TRUE(newInstance());
    PageListener clicked(*m_browser);
    EXPECT_EQ(call("addEventListener", {FakeBrowser::text("click"), clicked.value()}), "undefined");
    // A DOM event type such as click is handed to the element's own methods through script the
    // bridge evaluates, and not kept among the plugin's listeners.
    EXPECT_NE(m_browser->lastEvaluated().find("EventTarget"), std::string::npos);
    ASSERT_FALSE(m_browser->consoleLines().empty());
    // The evaluated call shows the method, the element, the type, the function and the capture
    // flag, which becomes false when the page leaves it out.
    EXPECT_EQ(m_browser->consoleLines().back(), "evaluated(\"addEventListener\",{},\"click\",function,false)");
    call("removeEventListener", {FakeBrowser::text("click"), clicked.value(), FakeBrowser::boolean(true)});
    EXPECT_EQ(m_browser->consoleLines().back(), "evaluated(\"removeEventListener\",{},\"click\",function,true)");
}
