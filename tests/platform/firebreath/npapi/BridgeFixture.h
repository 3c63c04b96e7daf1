// A module set up in a FakeBrowser, with one plugin instance made on demand. Tear-down destroys
// what is left and checks what every test must leave behind: no page-object call made off the main
// thread, and every page object the bridge took a reference to released again.
#pragma once

#include "tests/platform/firebreath/npapi/FakeBrowser.h"
#include "tests/platform/firebreath/npapi/TestPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // NPP_New with the MIME type; false when the bridge refused.
    bool newInstance(const char* mimetype = "application/x-test");
    void destroyInstance();
    // The instance's scripting object, asked for once like a browser does (the fixture releases it).
    NPObject* scriptable();
    boost::shared_ptr<TestPlugin> plugin() const { return TestModule::lastPlugin.lock(); }

    // p.method(args...) as the page sees it: the described result, or "throws: message".
    std::string call(const std::string& method, std::vector<NPVariant> args = {});
    std::string get(const std::string& property);
    std::string set(const std::string& property, NPVariant value);

    std::unique_ptr<FakeBrowser> m_browser;
    NPPluginFuncs m_pluginFuncs = {};
    size_t m_baselineObjects = 0;
    bool m_instanceAlive = false;
    NPObject* m_scriptable = nullptr;

private:
    std::string outcome(bool called, NPVariant& result, size_t exceptionsBefore);
};
