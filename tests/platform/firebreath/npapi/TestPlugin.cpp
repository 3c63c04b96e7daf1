/*
 * Supplies the plugin core and factory that the bridge tests load. The factory makes a TestPlugin
 * for any MIME type except FAILING_MIMETYPE, for which it throws so that a refused NPP_New can be
 * tested. TestModule statics record the last MIME type, a weak reference to the last plugin and
 * the global init and deinit counts, so tests can observe them without keeping anything alive. The
 * free functions give the module's name, description and MIME list.
 */
#include "tests/platform/firebreath/npapi/TestPlugin.h"

#include "platform/firebreath/FactoryBase.h"
#include "tests/platform/firebreath/npapi/TestScriptingApi.h"

#include <boost/make_shared.hpp>

#include <stdexcept>

const char* const FAILING_MIMETYPE = "application/x-failing";

// Held weakly, so the fixture's plugin() returns null once the plugin is gone.
boost::weak_ptr<TestPlugin> TestModule::lastPlugin;
std::string TestModule::lastMimetype;
int TestModule::initializeCalls = 0;
int TestModule::deinitializeCalls = 0;

void TestPlugin::shutdown() {
    ++shutdownCalls;
    // Records whether the host was already shut down when the plugin's shutdown ran; it is false
    // when there is no host.
    hostWasShutDownFirst = m_host && m_host->isShutDown();
}

FB::JSAPIPtr TestPlugin::createJSAPI() {
    ++createCalls;
    return boost::make_shared<TestScriptingApi>(m_host);
}

namespace {

class TestFactory : public FB::FactoryBase {
public:
    FB::PluginCorePtr createPlugin(const std::string& mimetype) override {
        // Recorded before the throw, so the failing type is visible too.
        TestModule::lastMimetype = mimetype;
        if (mimetype == FAILING_MIMETYPE) throw std::runtime_error("no plugin for you");
        auto plugin = boost::make_shared<TestPlugin>();
        TestModule::lastPlugin = plugin;
        return plugin;
    }
    void globalPluginInitialize() override { ++TestModule::initializeCalls; }
    void globalPluginDeinitialize() override { ++TestModule::deinitializeCalls; }
};

}  // namespace

FB::FactoryBasePtr getFactoryInstance() {
    // A function-local static gives one factory for the process.
    static FB::FactoryBasePtr factory = boost::make_shared<TestFactory>();
    return factory;
}

std::string getPluginName(const std::string&) { return "Test Plugin"; }

std::string getPluginDescription(const std::string& mimetype) {
    // An empty MIME type gives an empty description; "application/x-test" gives "Described
    // application/x-test".
    return mimetype.empty() ? "" : "Described " + mimetype;
}

bool pluginGuiEnabled() { return false; }

std::string getMimeDescriptionList() { return "application/x-test::Test plugin;"; }
