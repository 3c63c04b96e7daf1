// The bridge's test module: a plugin object over TestScriptingApi, its factory (the module's
// getFactoryInstance) and the module's identity, with records of what the bridge did to them.
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/PluginCore.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <string>

class TestPlugin : public FB::PluginCore {
public:
    bool HandleEvent(FB::PluginEvent*, FB::PluginEventSource*) override { return false; }
    void onPluginReady() override { ++readyCalls; }
    void shutdown() override;
    FB::BrowserHostPtr host() const { return m_host; }

    int readyCalls = 0;
    int createCalls = 0;
    int shutdownCalls = 0;
    bool hostWasShutDownFirst = false;

protected:
    FB::JSAPIPtr createJSAPI() override;
};

struct TestModule {
    static boost::weak_ptr<TestPlugin> lastPlugin;
    static std::string lastMimetype;
    static int initializeCalls;
    static int deinitializeCalls;
};

// A MIME type for which the test factory fails to make a plugin.
extern const char* const FAILING_MIMETYPE;
