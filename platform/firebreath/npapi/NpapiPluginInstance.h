// One plugin element on a page: its browser host, its plugin object and the scripting object the
// page sees. Made by NPP_New, ended by NPP_Destroy, on the browser's main thread.
#pragma once

#include "platform/firebreath/PluginCore.h"
#include "platform/firebreath/npapi/NpapiAbi.h"
#include "platform/firebreath/npapi/NpapiBrowserHost.h"

#include <string>

class NpapiPluginInstance {
public:
    // Makes the plugin object through the module's factory; errors of the factory reach the caller.
    NpapiPluginInstance(NPP instance, const std::string& mimetype);
    ~NpapiPluginInstance();

    NpapiPluginInstance(const NpapiPluginInstance&) = delete;
    NpapiPluginInstance& operator=(const NpapiPluginInstance&) = delete;

    NPError getValue(NPPVariable variable, void* value);

    // The host first, so that reader threads waiting for the main thread are released, then the
    // plugin object, which joins them.
    void shutdown();

private:
    NPObject* scriptableObject();

    std::string m_mimetype;
    NpapiBrowserHostPtr m_host;
    FB::PluginCorePtr m_plugin;
    NPObject* m_scriptable = nullptr;
    std::string m_name;  // texts handed to the browser stay valid while the instance lives
    std::string m_description;
};
