/*
 * Ties one NPAPI instance to a plugin object made by the factory for its MIME type and to the
 * instance's NpapiBrowserHost, and answers the browser's per-instance value queries. The scripting
 * object is made on the first scriptable query, and every query hands the browser its own
 * reference to it. shutdown closes the host first, then shuts the plugin down, releases the
 * instance's own scripting reference, and drains any parked releases. The destructor repeats
 * shutdown, and that second pass finds the plugin and scripting object already gone.
 */
#include "platform/firebreath/npapi/NpapiPluginInstance.h"

#include "platform/firebreath/FactoryBase.h"
#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiScriptableObject.h"

#include <boost/make_shared.hpp>

NpapiPluginInstance::NpapiPluginInstance(NPP instance, const std::string& mimetype)
    : m_mimetype(mimetype), m_host(boost::make_shared<NpapiBrowserHost>(instance)) {
    // The plugin receives its host before any browser flag is set or setReady is called.
    m_plugin = getFactoryInstance()->createPlugin(mimetype);
    m_plugin->SetHost(m_host);

    // The plugin has no user interface: it draws nothing and takes no window of its own.
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    if (funcs.setvalue) {
        // Flags are passed as values cast to pointers, as NPN_SetValue expects for booleans.
        funcs.setvalue(instance, NPPVpluginWindowBool, reinterpret_cast<void*>(0));
        funcs.setvalue(instance, NPPVpluginTransparentBool, reinterpret_cast<void*>(1));
    }
    m_plugin->setReady();
}

NpapiPluginInstance::~NpapiPluginInstance() { shutdown(); }

NPError NpapiPluginInstance::getValue(NPPVariable variable, void* value) {
    if (!value) return NPERR_INVALID_PARAM;
    switch (variable) {
    case NPPVpluginNameString:
        // The name is kept in a member so the returned pointer outlives this call.
        m_name = getFactoryInstance()->getPluginName(m_mimetype);
        *static_cast<const char**>(value) = m_name.c_str();
        return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
        m_description = getFactoryInstance()->getPluginDescription(m_mimetype);
        *static_cast<const char**>(value) = m_description.c_str();
        return NPERR_NO_ERROR;
    case NPPVpluginNeedsXEmbed: *static_cast<NPBool*>(value) = 0; return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
        NPObject* object = scriptableObject();
        // After shutdown no scripting object is made, so the query fails.
        if (!object) return NPERR_OUT_OF_MEMORY_ERROR;
        *static_cast<NPObject**>(value) = NpapiBrowser::retainObject(object);
        return NPERR_NO_ERROR;
    }
    default: return NPERR_INVALID_PARAM;
    }
}

NPObject* NpapiPluginInstance::scriptableObject() {
    if (!m_scriptable && m_plugin && !m_host->isShutDown()) {
        // The scripting object is made on this first demand.
        m_scriptable = NpapiScriptableObject::create(m_host, m_plugin->getRootJSAPI());
    }
    return m_scriptable;
}

void NpapiPluginInstance::shutdown() {
    // The host closes first, so calls queued for the main thread are withdrawn before the plugin
    // they may reach is shut down and freed.
    m_host->shutdown();
    if (m_plugin) {
        try {
            m_plugin->shutdown();
        } catch (...) {
            // The page is going away either way.
        }
        m_plugin.reset();
    }
    NpapiBrowser::releaseObject(m_scriptable);
    m_scriptable = nullptr;
    // Releases parked during the plugin's shutdown are made now when this runs on the main thread.
    NpapiBrowser::drainReleases();
}
