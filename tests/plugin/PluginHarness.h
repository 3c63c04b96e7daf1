// A plugin object on the in-process test host, with its scripting object, a simulated head unit
// whose answers a test scripts, listeners for the five page events and a fast clock.
#pragma once

#include "device/CommandFrame.h"
#include "platform/firebreath/ptr_cast.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "platform/ftd2xx/ScriptedResponder.h"
#include "platform/ftd2xx/SimulatedDevice.h"
#include "platform/ftd2xx/SimulatedDeviceRegistry.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/win32/Clock.h"
#include "plugin/KestovanOrvekPlugin.h"
#include "plugin/KestovanOrvekPluginAPI.h"
#include "tests/device/AnswerFrames.h"
#include "tests/device/RequestWire.h"
#include "tests/plugin/PageOnStoppedClock.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Clock milliseconds per real millisecond: the link's 3 s waits take 150 ms.
constexpr double TEST_CLOCK_RATE = 20.0;
const char* const TEST_SERIAL = "HU000001";

// The free-space answer: 10000 and 20000 blocks.
inline std::vector<uint8_t> freeSpaceAnswer() {
    return answerWire(answerContent({0x10, 0x27, 0x20, 0x4E}, CMD_GET_FREE_SPACE));
}

// The same frame with a wrong sum: damaged on the way.
inline std::vector<uint8_t> damaged(std::vector<uint8_t> wire) {
    wire.back() = static_cast<uint8_t>(wire.back() + 1);
    if (wire.back() == 0x10) wire.back() = 0x11;
    return wire;
}

// A page listener that notes what `snapshot` reads at the moment the page's handler would run:
// called at once (a request's events, delivered by a main-thread step) or queued (the device
// list). The state a handler meets (flag clear, encoder gone) shows only here.
class FiringProbe : public FB::JSObject {
public:
    explicit FiringProbe(std::function<std::string()> snapshot) : m_snapshot(std::move(snapshot)) {}

    bool HasProperty(const std::string&) const override { return false; }
    FB::variant GetProperty(const std::string&) const override { return FB::variant(); }
    FB::variant Invoke(const std::string&, const FB::VariantList&) override {
        note();
        return FB::variant();
    }
    bool InvokeAsync(const std::string&, const FB::VariantList&, const AsyncFailure&) override {
        note();
        return true;
    }

    std::vector<std::string> seen() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void note() {
        const std::string seen = m_snapshot();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
    }

    std::function<std::string()> m_snapshot;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

class PluginHarness : public ::testing::Test {
protected:
    PluginHarness()
        : m_clock(TEST_CLOCK_RATE),
          host(boost::make_shared<FB::TestBrowserHost>()),
          device(std::make_shared<ftd2xx::SimulatedDevice>(TEST_SERIAL, "Head unit")),
          responder(std::make_shared<ftd2xx::ScriptedResponder>()) {
        ftd2xx::setUsbDevicesEnabled(false);
        device->setResponder(responder);
        ftd2xx::SimulatedDeviceRegistry::add(device);
        makePlugin();
    }

    ~PluginHarness() override {
        shutDownPlugin();
        api.reset();
        plugin.reset();
        ftd2xx::SimulatedDeviceRegistry::clear();
        ftd2xx::setUsbDevicesEnabled(true);
    }

    void makePlugin() {
        m_shutDown = false;
        plugin = boost::make_shared<KestovanOrvekPlugin>();
        plugin->SetHost(host);
        api = FB::ptr_cast<KestovanOrvekPluginAPI>(plugin->getRootJSAPI());
        for (const char* name : {"onDeviceList", "onDeviceConnected", "onReadFinished", "onReadProgress", "onError"}) {
            listeners[name] = boost::make_shared<FB::TestEventListener>(host.get());
            api->registerEventMethod(std::string("on") + name, listeners[name]);
        }
        m_pluginHoldersAtRest = plugin.use_count();
    }

    // Every reader run holds the plugin for as long as it runs, so the holders beyond those of a
    // plugin at rest are the runs under way: a test waits for a run that does nothing else it
    // could see (a step that finds its request cancelled) to be over.
    bool waitForReaderRuns(long runs) {
        return host->pumpUntil([&] { return plugin.use_count() - m_pluginHoldersAtRest == runs; });
    }

    // What the browser does when the page goes away; a fixture whose members the readers use
    // (a data folder, say) calls it before those members go.
    void shutDownPlugin() {
        // The browser shuts its host down before the plugin's shutdown, so no reader waits on it.
        host->shutdown();
        if (plugin && !m_shutDown) plugin->shutdown();
        m_shutDown = true;
    }

    // The page is loaded anew, as for the next row of a table: a new host and a new plugin object,
    // against the same unit.
    void startOver() {
        shutDownPlugin();
        host = boost::make_shared<FB::TestBrowserHost>();
        makePlugin();
    }

    // A probe on the fired name of the event with page name `name`.
    boost::shared_ptr<FiringProbe> probe(const std::string& name, std::function<std::string()> snapshot) {
        auto listener = boost::make_shared<FiringProbe>(std::move(snapshot));
        api->registerEventMethod("on" + name, listener);
        // The page's listener moves behind the probe: by the time the page hears of the event and
        // can act on it, the probe has seen the state the event was fired in.
        api->unregisterEventMethod("on" + name, listeners[name]);
        api->registerEventMethod("on" + name, listeners[name]);
        return listener;
    }

    std::vector<FB::ConsoleCall> events(const std::string& name) { return listeners[name]->calls(); }

    // The payload of the n-th event of that name.
    FB::variant payload(const std::string& name, size_t n = 0) {
        auto calls = events(name);
        return n < calls.size() && calls[n].args.size() == 2 ? calls[n].args[1] : FB::variant();
    }

    bool waitForEvent(const std::string& name, size_t count = 1) {
        return host->pumpUntil([&] { return events(name).size() >= count; });
    }

    // Lets the clock run while the main thread keeps serving the page.
    void pumpFor(double clockMs) {
        const double until = win32::clockNowMs() + clockMs;
        host->pumpUntil([&] { return win32::clockNowMs() >= until; });
    }

    // Opens the port and has the head unit answer the identification with `answer`, due at once;
    // the clock stands still until the connect is over (runOnStoppedClock).
    void connectWith(const std::vector<uint8_t>& answer) {
        responder->enqueue(ftd2xx::SimulatedReply::answer(answer));
        const size_t connects = events("onDeviceConnected").size() + 1;
        ASSERT_TRUE(runOnStoppedClock(
            *host, [&] { ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u); }, [&] { return connectIsOver(connects); }));
        device->clearCalls();
        host->clearConsole();
    }

    // As above, with the head unit naming its model.
    void connect(uint8_t model = 0x13) { connectWith(versionAnswer(model)); }

    // The page has heard `connects` connects in all, and the last one has ended.
    bool connectIsOver(size_t connects = 1) { return events("onDeviceConnected").size() >= connects && !api->isBusy(); }

    // Console lines whose first part is `text`.
    size_t consoleLines(const std::string& text) {
        size_t count = 0;
        for (const auto& call : host->consoleCalls()) {
            FB::VariantList parts = call.args.at(0).convert_cast<FB::VariantList>();
            if (!parts.empty() && parts[0] == FB::variant(text)) ++count;
        }
        return count;
    }

    std::vector<double> writeTimes() {
        std::vector<double> times;
        for (const auto& record : device->calls(ftd2xx::Call::Write)) times.push_back(record.clockMs);
        return times;
    }

    win32::ScopedClockRate m_clock;
    boost::shared_ptr<FB::TestBrowserHost> host;
    std::shared_ptr<ftd2xx::SimulatedDevice> device;
    std::shared_ptr<ftd2xx::ScriptedResponder> responder;
    KestovanOrvekPluginPtr plugin;
    boost::shared_ptr<KestovanOrvekPluginAPI> api;
    std::map<std::string, boost::shared_ptr<FB::TestEventListener>> listeners;
    bool m_shutDown = false;
    long m_pluginHoldersAtRest = 0;
};
