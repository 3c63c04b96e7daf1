/*
 * Builds and drives the BridgeTest fixture around one FakeBrowser and one plugin module. SetUp
 * hands the browser's function table to NP_Initialize and counts the page objects that exist
 * before the test starts. Tests create an instance with newInstance, get its scripting object once
 * through scriptable(), and drive it with call, get and set. Each of those turns the browser's
 * success flag, result and any newly recorded exception into one string through outcome. TearDown
 * releases the scripting object, destroys the instance, runs queued calls, shuts the module down
 * and checks the thread and object counts.
 */
#include "tests/platform/firebreath/npapi/BridgeFixture.h"

void BridgeTest::SetUp() {
    m_browser.reset(new FakeBrowser());
    NPNetscapeFuncs funcs = m_browser->funcs();
    // The size is set before NP_Initialize is given the table to fill in.
    m_pluginFuncs.size = sizeof m_pluginFuncs;
    ASSERT_EQ(NP_Initialize(&funcs, &m_pluginFuncs), NPERR_NO_ERROR);
    // The count is taken after initialization, so the browser's own window, element, console and
    // constructors are not taken for leaks.
    m_baselineObjects = m_browser->liveObjects();
}

void BridgeTest::TearDown() {
    // This runs before destroyInstance. The scripting object counts toward liveObjects, so the
    // final check also needs this reference gone.
    if (m_scriptable) {
        FakeBrowser::release(m_scriptable);  // the page lets go of the plugin
        m_scriptable = nullptr;
    }
    // A test may already have destroyed the instance; the flag stops a second NPP_Destroy.
    if (m_instanceAlive) destroyInstance();
    m_browser->pump();  // calls the browser still runs for a destroyed instance must do nothing
    NP_Shutdown();
    EXPECT_EQ(m_browser->offMainThreadCalls(), 0);
    EXPECT_EQ(m_browser->liveObjects(), m_baselineObjects);
    m_browser.reset();
}

bool BridgeTest::newInstance(const char* mimetype) {
    NPError error =
        m_pluginFuncs.newp(const_cast<char*>(mimetype), m_browser->instance(), 1, 0, nullptr, nullptr, nullptr);
    // A refused NPP_New leaves the flag false, so TearDown does not destroy an instance that never
    // existed.
    m_instanceAlive = error == NPERR_NO_ERROR;
    return m_instanceAlive;
}

void BridgeTest::destroyInstance() {
    NPSavedData* saved = nullptr;
    EXPECT_EQ(m_pluginFuncs.destroy(m_browser->instance(), &saved), NPERR_NO_ERROR);
    m_instanceAlive = false;
}

NPObject* BridgeTest::scriptable() {
    if (!m_scriptable) {
        // The object is fetched once and cached. TearDown releases the reference that getvalue
        // hands back.
        EXPECT_EQ(m_pluginFuncs.getvalue(m_browser->instance(), NPPVpluginScriptableNPObject, &m_scriptable),
                  NPERR_NO_ERROR);
    }
    return m_scriptable;
}

// A new exception wins over the result, so a call that returned 3 but set an exception yields
// "throws: message". With no call and no exception the text is "refused". The result is released
// only when the call ran, because only then may it own a value.
std::string BridgeTest::outcome(bool called, NPVariant& result, size_t exceptionsBefore) {
    std::vector<std::string> exceptions = m_browser->exceptions();
    std::string text = called ? FakeBrowser::describe(result) : "refused";
    if (exceptions.size() > exceptionsBefore) text = "throws: " + exceptions.back();
    if (called) FakeBrowser::releaseVariant(result);
    return text;
}

std::string BridgeTest::call(const std::string& method, std::vector<NPVariant> args) {
    // The count is taken before the call, so only exceptions raised by this call change the
    // outcome.
    const size_t before = m_browser->exceptions().size();
    NPVariant result;
    bool called = m_browser->invoke(scriptable(), method, args, &result);
    return outcome(called, result, before);
}

std::string BridgeTest::get(const std::string& property) {
    const size_t before = m_browser->exceptions().size();
    NPVariant result;
    bool called = m_browser->getProperty(scriptable(), property, &result);
    return outcome(called, result, before);
}

std::string BridgeTest::set(const std::string& property, NPVariant value) {
    const size_t before = m_browser->exceptions().size();
    // setProperty yields no value; a Void variant describes as "undefined" and releasing it does
    // nothing.
    NPVariant none;
    none.type = NPVariantType_Void;
    bool called = m_browser->setProperty(scriptable(), property, value);
    return outcome(called, none, before);
}
