// The plugin object's life: the scripting object made once on first demand, the event map that
// leaves every event to the browser, shutdown in its order, and what is left once it is gone.
#include "tests/plugin/PluginHarness.h"

#include "platform/firebreath/PluginEvent.h"
#include "platform/firebreath/script_error.h"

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

// A page that is its own console and notes, at the moment a line whose first part is `line` comes
// in and on the thread that writes it, what `snapshot` reads. Unlike the test host's page it still
// listens once the host has shut down: the lines it is for come during the plugin's shutdown.
class LineProbePage : public FB::JSObject {
public:
    LineProbePage(std::string line, std::function<std::string()> snapshot)
        : m_line(std::move(line)), m_snapshot(std::move(snapshot)) {}

    bool HasProperty(const std::string& name) const override { return name == "console"; }
    FB::variant GetProperty(const std::string& name) const override {
        if (name != "console") return FB::variant();
        return FB::variant(boost::const_pointer_cast<FB::JSObject>(shared_from_this()));
    }
    FB::variant Invoke(const std::string& method, const FB::VariantList& args) override {
        if (method != "log" || args.empty()) return FB::variant();
        const FB::VariantList parts = args[0].convert_cast<FB::VariantList>();
        if (parts.empty() || parts[0] != FB::variant(m_line)) return FB::variant();
        const std::string seen = m_snapshot();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
        return FB::variant();
    }
    bool InvokeAsync(const std::string&, const FB::VariantList&, const AsyncFailure&) override { return false; }

    std::vector<std::string> seen() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    const std::string m_line;
    const std::function<std::string()> m_snapshot;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

class LineProbeHost : public FB::TestBrowserHost {
public:
    explicit LineProbeHost(boost::shared_ptr<LineProbePage> page) : m_page(std::move(page)) {}
    FB::DOM::WindowPtr getDOMWindow() override { return boost::make_shared<FB::DOM::Window>(m_page); }

private:
    const boost::shared_ptr<LineProbePage> m_page;
};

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
        {&mouseDown, &window, "mouse down"}, {&mouseUp, &window, "mouse up"},    {&mouseMove, &window, "mouse move"},
        {&attached, &window, "attached"},    {&detached, &window, "detached"},   {&other, &window, nullptr},
        {&attached, &notAWindow, nullptr},   {&mouseDown, &notAWindow, nullptr}, {&mouseDown, nullptr, nullptr},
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
// closes the port through the scripting object; the page hears nothing of the request. The reader
// starts its wait before the request is written, so the times of the calls tell nothing; the order
// does: the line the reader writes when its wait has run out still finds the port open.
TEST_F(PluginObject, ShutdownWaitsOutTheReadersWaitThenClosesThePort) {
    shutDownPlugin();
    auto page = boost::make_shared<LineProbePage>("Device not responding",
                                                  [this] { return device->isOpen() ? "open" : "closed"; });
    host = boost::make_shared<LineProbeHost>(page);
    makePlugin();
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_EQ(device->calls(Call::Write).size(), 1u);
    shutDownPlugin();
    EXPECT_EQ(page->seen(), std::vector<std::string>{"open"});

    const auto calls = device->calls();
    std::vector<Call> kinds;
    for (const auto& record : calls) kinds.push_back(record.call);
    ASSERT_GE(kinds.size(), 6u);
    EXPECT_EQ(std::vector<Call>(kinds.begin() + 2, kinds.begin() + 6),
              (std::vector<Call>{Call::StopInTask, Call::Purge, Call::RestartInTask, Call::ResetDevice}));
    EXPECT_EQ(kinds.back(), Call::Close);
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
