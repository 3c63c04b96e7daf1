// The module's entry points and the life of one plugin instance.
#include "platform/firebreath/npapi/NpapiAbi.h"
#include "tests/platform/firebreath/npapi/BridgeFixture.h"

#include <cstddef>
#include <cstring>

TEST(NpapiModule, AnswersForTheModuleWithoutAnInstance) {
    EXPECT_STREQ(NP_GetMIMEDescription(), "application/x-test::Test plugin;");

    const char* text = nullptr;
    ASSERT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "Test Plugin");
    // Without an instance there is no MIME type, and the description is the one for no type.
    ASSERT_EQ(NP_GetValue(nullptr, NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "");
    // The scripting object needs an instance, so asking for it with none is refused, and a null
    // output pointer is refused the same way.
    EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginScriptableNPObject, &text), NPERR_INVALID_PARAM);
    EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, nullptr), NPERR_INVALID_PARAM);
}

TEST(NpapiModule, InitializeRefusesBadTablesAndFillsOnlyTheRoomGiven) {
    FakeBrowser browser;
    NPNetscapeFuncs funcs = browser.funcs();
    NPPluginFuncs pluginFuncs = {};
    pluginFuncs.size = sizeof pluginFuncs;
    EXPECT_EQ(NP_Initialize(nullptr, &pluginFuncs), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(NP_Initialize(&funcs, nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    NPNetscapeFuncs newer = funcs;
    // The major version sits in the high byte, so a browser one major version above the plugin is
    // refused as incompatible.
    newer.version = uint16_t((NP_VERSION_MAJOR + 1) << 8);
    EXPECT_EQ(NP_Initialize(&newer, &pluginFuncs), NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

    // A browser with an older, shorter plugin table: nothing past its size is written.
    const size_t room = offsetof(NPPluginFuncs, getvalue);
    // The buffer is larger than a full table and filled with 0xAB, so any byte written past the
    // declared size shows up as a changed byte.
    unsigned char buffer[sizeof(NPPluginFuncs) + 16];
    std::memset(buffer, 0xAB, sizeof buffer);
    NPPluginFuncs shortTable;
    shortTable.size = uint16_t(room);
    // Only the size field is put in, at the start of the buffer, where the bridge reads how many
    // entries it may fill.
    std::memcpy(buffer, &shortTable.size, sizeof shortTable.size);
    const int initializedBefore = TestModule::initializeCalls;
    ASSERT_EQ(NP_Initialize(&funcs, reinterpret_cast<NPPluginFuncs*>(buffer)), NPERR_NO_ERROR);
    EXPECT_EQ(TestModule::initializeCalls, initializedBefore + 1);
    NPPluginFuncs filled;
    // Only the declared room is copied out, because the bytes past it were never part of the
    // table.
    std::memcpy(&filled, buffer, room);
    EXPECT_EQ(filled.size, room);
    EXPECT_NE(filled.newp, nullptr);
    EXPECT_NE(filled.destroy, nullptr);
    // Every byte from the end of the declared room to the end of the buffer must still hold the
    // fill value.
    for (size_t i = room; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB) << "byte " << i;

    const int deinitializedBefore = TestModule::deinitializeCalls;
    // Pairs with the successful NP_Initialize above; the module's deinitialize is counted once.
    EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
    EXPECT_EQ(TestModule::deinitializeCalls, deinitializedBefore + 1);
}

TEST_F(BridgeTest, AnInstanceIsAWindowlessTransparentPluginOfItsMimeType) {
    ASSERT_TRUE(newInstance("application/x-test"));
    auto made = plugin();
    ASSERT_TRUE(made);
    EXPECT_EQ(TestModule::lastMimetype, "application/x-test");
    // onPluginReady ran once while the instance was being made.
    EXPECT_EQ(made->readyCalls, 1);
    EXPECT_TRUE(made->host());

    auto values = m_browser->instanceValues();
    ASSERT_EQ(values.count(NPPVpluginWindowBool), 1u);
    // The window flag is set with a null value, which means false: the plugin is windowless; the
    // transparent flag gets a non-null value, which means true.
    EXPECT_EQ(values[NPPVpluginWindowBool], nullptr);
    ASSERT_EQ(values.count(NPPVpluginTransparentBool), 1u);
    EXPECT_NE(values[NPPVpluginTransparentBool], nullptr);

    const char* text = nullptr;
    ASSERT_EQ(m_pluginFuncs.getvalue(m_browser->instance(), NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
    // With an instance the description depends on its MIME type, unlike the empty description
    // given without one.
    EXPECT_STREQ(text, "Described application/x-test");
    // Starts at 1 so that a getvalue that left it untouched would fail the check.
    NPBool needsXEmbed = 1;
    ASSERT_EQ(m_pluginFuncs.getvalue(m_browser->instance(), NPPVpluginNeedsXEmbed, &needsXEmbed), NPERR_NO_ERROR);
    EXPECT_EQ(needsXEmbed, 0);
}

TEST_F(BridgeTest, TheScriptingObjectIsMadeOnFirstDemandAndOnlyOnce) {
    ASSERT_TRUE(newInstance());
    // createJSAPI has not run yet, because the page has not asked for the scripting object.
    EXPECT_EQ(plugin()->createCalls, 0);
    NPObject* first = scriptable();
    ASSERT_NE(first, nullptr);
    NPObject* second = nullptr;
    ASSERT_EQ(m_pluginFuncs.getvalue(m_browser->instance(), NPPVpluginScriptableNPObject, &second), NPERR_NO_ERROR);
    EXPECT_EQ(second, first);
    // Each getvalue answer carries a reference the caller has to release.
    FakeBrowser::release(second);
    EXPECT_EQ(plugin()->createCalls, 1);
}

TEST_F(BridgeTest, DestroyShutsTheHostDownBeforeThePluginAndLetsGoOfIt) {
    ASSERT_TRUE(newInstance());
    scriptable();
    // A weak_ptr, so that the test itself does not keep the plugin alive; the host is held
    // strongly so it can be looked at afterwards.
    boost::weak_ptr<TestPlugin> made = TestModule::lastPlugin;
    FB::BrowserHostPtr host = made.lock()->host();
    destroyInstance();
    // The plugin object is gone once the bridge let go; its record went with it, so look at the host.
    EXPECT_TRUE(made.expired());
    EXPECT_TRUE(host->isShutDown());
    // A page that still holds the scripting object gets errors, never a call with a dead instance.
    EXPECT_EQ(call("make", {FakeBrowser::text("list")}), "throws: The browser host has shut down");
}

TEST_F(BridgeTest, PluginShutdownSeesTheHostAlreadyShutDown) {
    ASSERT_TRUE(newInstance());
    auto made = plugin();
    destroyInstance();
    EXPECT_EQ(made->shutdownCalls, 1);
    EXPECT_TRUE(made->hostWasShutDownFirst);
}

TEST_F(BridgeTest, AFactoryErrorBecomesAnErrorCode) {
    // The factory fails for this type, so NPP_New reports an error and leaves pdata null; destroy
    // on that instance then reports an invalid instance.
    EXPECT_FALSE(newInstance(FAILING_MIMETYPE));
    EXPECT_EQ(m_browser->instance()->pdata, nullptr);
    NPSavedData* saved = nullptr;
    EXPECT_EQ(m_pluginFuncs.destroy(m_browser->instance(), &saved), NPERR_INVALID_INSTANCE_ERROR);
}
