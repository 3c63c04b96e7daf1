// The plugin object's life: the scripting object made once on first demand, the event map that
// leaves every event to the browser, shutdown in its order, and what is left once it is gone.
#include "PluginHarness.h"

#include "PluginEvent.h"
#include "script_error.h"

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

// A plugin object that notes which of its own hooks ran.
class RecordingPlugin : public KestovanOrvekPlugin {
public:
    bool onMouseDown(FB::MouseDownEvent* event, FB::PluginWindow* window) override {
        handled.push_back("mouse down");
        return KestovanOrvekPlugin::onMouseDown(event, window);
    }
    bool onMouseUp(FB::MouseUpEvent* event, FB::PluginWindow* window) override {
        handled.push_back("mouse up");
        return KestovanOrvekPlugin::onMouseUp(event, window);
    }
    bool onMouseMove(FB::MouseMoveEvent* event, FB::PluginWindow* window) override {
        handled.push_back("mouse move");
        return KestovanOrvekPlugin::onMouseMove(event, window);
    }
    bool onWindowAttached(FB::AttachedEvent* event, FB::PluginWindow* window) override {
        handled.push_back("attached");
        return KestovanOrvekPlugin::onWindowAttached(event, window);
    }
    bool onWindowDetached(FB::DetachedEvent* event, FB::PluginWindow* window) override {
        handled.push_back("detached");
        return KestovanOrvekPlugin::onWindowDetached(event, window);
    }

    std::vector<std::string> handled;
    int scriptingObjectsMade = 0;

protected:
    FB::JSAPIPtr createJSAPI() override {
        ++scriptingObjectsMade;
        return KestovanOrvekPlugin::createJSAPI();
    }
};

class OtherEvent : public FB::PluginEvent {};

}  // namespace

class PluginObject : public PluginHarness {
protected:
    boost::shared_ptr<RecordingPlugin> recordingPlugin() {
        auto made = boost::make_shared<RecordingPlugin>();
        made->SetHost(host);
        return made;
    }
};

TEST_F(PluginObject, EveryPluginEventIsLeftToTheBrowser) {
    FB::MouseDownEvent mouseDown;
    FB::MouseUpEvent mouseUp;
    FB::MouseMoveEvent mouseMove;
    FB::AttachedEvent attached;
    FB::DetachedEvent detached;
    OtherEvent other;
    FB::PluginWindow window;
    FB::PluginEventSource notAWindow;
    struct Row {
        FB::PluginEvent* event;
        FB::PluginEventSource* source;
        const char* handler;  // nullptr: no handler runs
    };
    const Row rows[] = {
        {&mouseDown, &window, "mouse down"},   {&mouseUp, &window, "mouse up"},
        {&mouseMove, &window, "mouse move"},   {&attached, &window, "attached"},
        {&detached, &window, "detached"},      {&other, &window, nullptr},
        {&attached, &notAWindow, nullptr},     {&mouseDown, &notAWindow, nullptr},
        {&mouseDown, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        auto recording = recordingPlugin();
        EXPECT_FALSE(recording->HandleEvent(row.event, row.source));
        const std::vector<std::string> expected =
            row.handler ? std::vector<std::string>{row.handler} : std::vector<std::string>{};
        EXPECT_EQ(recording->handled, expected) << (row.handler ? row.handler : "no handler");
    }
}

TEST_F(PluginObject, HasNoWindowOfItsOwn) {
    EXPECT_FALSE(plugin->isWindowless());
    FB::PluginWindow window;
    plugin->SetWindow(&window);
    EXPECT_FALSE(plugin->isWindowless());
    plugin->ClearWindow();
}

TEST_F(PluginObject, MakesItsScriptingObjectOnceOnFirstDemand) {
    auto recording = recordingPlugin();
    EXPECT_EQ(recording->scriptingObjectsMade, 0);  // construction makes none
    recording->setReady();
    EXPECT_EQ(recording->scriptingObjectsMade, 0);
    const FB::JSAPIPtr first = recording->getRootJSAPI();
    const FB::JSAPIPtr second = recording->getRootJSAPI();
    EXPECT_EQ(first, second);
    EXPECT_EQ(recording->scriptingObjectsMade, 1);
    const auto scripting = FB::ptr_cast<KestovanOrvekPluginAPI>(first);
    ASSERT_TRUE(scripting);
    EXPECT_EQ(scripting->getPlugin(), recording);
    EXPECT_EQ(scripting->description(), "<JSAPI-Auto Javascript Object>");
    host->shutdown();
    recording->shutdown();
}

// Shutdown of a plugin nobody scripted: there is no reader to wait for, the scripting object is
// made now for the close, and no driver call reaches a device.
TEST_F(PluginObject, ShutdownOfAnUnusedPluginMakesItsScriptingObjectForTheClose) {
    auto recording = recordingPlugin();
    host->shutdown();
    recording->shutdown();
    EXPECT_EQ(recording->scriptingObjectsMade, 1);
    EXPECT_TRUE(device->calls().empty());
    // A second plugin on a host that is still up: the same.
    shutDownPlugin();
    host = boost::make_shared<FB::TestBrowserHost>();
    auto another = recordingPlugin();
    another->shutdown();
    EXPECT_EQ(another->scriptingObjectsMade, 1);
    host->shutdown();
}

// Shutdown stops the link, waits until the reader's wait for an answer has run out, and only then
// closes the port through the scripting object; the page hears nothing of the request.
TEST_F(PluginObject, ShutdownWaitsOutTheReadersWaitThenClosesThePort) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_EQ(device->calls(Call::Write).size(), 1u);
    const double written = device->calls(Call::Write)[0].clockMs;
    shutDownPlugin();
    EXPECT_GE(win32::clockNowMs(), written + RESPONSE_TIMEOUT_MS);

    const auto calls = device->calls();
    std::vector<Call> kinds;
    for (const auto& record : calls) kinds.push_back(record.call);
    ASSERT_GE(kinds.size(), 6u);
    EXPECT_EQ(std::vector<Call>(kinds.begin() + 2, kinds.begin() + 6),
              (std::vector<Call>{Call::StopInTask, Call::Purge, Call::RestartInTask, Call::ResetDevice}));
    EXPECT_EQ(kinds.back(), Call::Close);
    EXPECT_GE(calls.back().clockMs, written + RESPONSE_TIMEOUT_MS);
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(api->isBusy());
    EXPECT_TRUE(events("onError").empty());
}

// The page may keep the scripting object after the plugin object has gone: every page call that
// needs the plugin object then ends with "The plugin is invalid" and changes nothing.
TEST_F(PluginObject, OnceThePluginIsGoneItsScriptingObjectAnswersThatItIsInvalid) {
    shutDownPlugin();
    const int freedBefore = host->freeRetainedObjectsCount();
    plugin.reset();
    EXPECT_EQ(host->freeRetainedObjectsCount(), freedBefore + 1);

    struct Row {
        const char* method;
        FB::VariantList args;
    };
    const Row rows[] = {
        {"connectDevice", {FB::variant(TEST_SERIAL)}},
        {"closeDevice", {}},
        {"cancelReading", {}},
        {"hardReset", {}},
        {"getFirmwareVersion", {}},
        {"getFreeSpace", {}},
        {"getSystemInfo", {}},
        {"getUserInfo", {}},
        {"getAntInfo", {}},
        {"readRideSummary", {}},
        {"readRideDetail", {FB::variant(uint16_t(1)), FB::variant(uint16_t(1))}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        try {
            api->Invoke(row.method, row.args);
            ADD_FAILURE() << "no script error";
        } catch (const FB::script_error& error) {
            EXPECT_STREQ(error.what(), "The plugin is invalid");
        }
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
    }
    EXPECT_TRUE(device->calls().empty());
    EXPECT_FALSE(device->isOpen());
    host->pump();
    for (const char* name : {"onReadProgress", "onReadFinished", "onError"}) EXPECT_TRUE(events(name).empty()) << name;
}
