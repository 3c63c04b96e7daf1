// The module's NPAPI entry points and the plugin's function table.
//
// The browser drives all of them on its main thread. Nothing thrown by the plugin's code leaves
// here: an error becomes an NPAPI error code.
#include "platform/firebreath/FactoryBase.h"
#include "platform/firebreath/npapi/NpapiAbi.h"
#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiPluginInstance.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Texts handed to the browser must outlive the call that returns them.
std::string g_mimeDescription;
std::string g_pluginName;
std::string g_pluginDescription;

// pdata is null before newInstance succeeds and after destroyInstance clears it, and a null handle
// also gives null.
NpapiPluginInstance* instanceOf(NPP instance) {
    return instance ? static_cast<NpapiPluginInstance*>(instance->pdata) : nullptr;
}

NPError newInstance(NPMIMEType pluginType, NPP instance, uint16_t, int16_t, char*[], char*[], NPSavedData*) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    // Each browser visit on the main thread first makes any releases parked by other threads.
    NpapiBrowser::drainReleases();
    try {
        // A null MIME type is passed on as an empty string. If the constructor throws, pdata is
        // left null, so later entry points see no plugin.
        instance->pdata = new NpapiPluginInstance(instance, pluginType ? pluginType : "");
        return NPERR_NO_ERROR;
    } catch (...) {
        instance->pdata = nullptr;
        return NPERR_GENERIC_ERROR;
    }
}

// saved is always set to null, because no state is kept across instances.
NPError destroyInstance(NPP instance, NPSavedData** saved) {
    if (saved) *saved = nullptr;
    NpapiPluginInstance* plugin = instanceOf(instance);
    if (!plugin) return NPERR_INVALID_INSTANCE_ERROR;
    // pdata is cleared before teardown, so any entry point reached during or after it finds no
    // plugin.
    instance->pdata = nullptr;
    try {
        // The unique_ptr deletes the plugin even when shutdown throws. Its destructor then runs
        // shutdown a second time.
        std::unique_ptr<NpapiPluginInstance> ended(plugin);
        ended->shutdown();
    } catch (...) {
        // The element goes away whatever the plugin object says.
    }
    return NPERR_NO_ERROR;
}

NPError setWindow(NPP, NPWindow*) { return NPERR_NO_ERROR; }

// Streams are accepted as normal and their data is discarded.
NPError newStream(NPP, NPMIMEType, NPStream*, NPBool, uint16_t* streamType) {
    if (streamType) *streamType = NP_NORMAL;
    return NPERR_NO_ERROR;
}

NPError destroyStream(NPP, NPStream*, NPReason) { return NPERR_NO_ERROR; }

// A large capacity is reported so the browser never holds data back.
int32_t writeReady(NPP, NPStream*) { return 0x0fffffff; }

// Every byte offered is reported as consumed.
int32_t write(NPP, NPStream*, int32_t, int32_t length, void*) { return length; }

void streamAsFile(NPP, NPStream*, const char*) {}

void print(NPP, void*) {}

// Returning 0 reports the event as not handled.
int16_t handleEvent(NPP, void*) { return 0; }

void urlNotify(NPP, const char*, NPReason, void*) {}

NPError getValue(NPP instance, NPPVariable variable, void* value) {
    NpapiBrowser::drainReleases();
    NpapiPluginInstance* plugin = instanceOf(instance);
    // Without an instance, the answer falls back to the module-level NP_GetValue.
    if (!plugin) return NP_GetValue(nullptr, variable, value);
    try {
        return plugin->getValue(variable, value);
    } catch (...) {
        return NPERR_GENERIC_ERROR;
    }
}

// Every browser-set variable is refused.
NPError setValue(NPP, NPNVariable, void*) { return NPERR_GENERIC_ERROR; }

void fillPluginFuncs(NPPluginFuncs* pluginFuncs) {
    NPPluginFuncs funcs;
    std::memset(&funcs, 0, sizeof funcs);
    // A size of 0 from the browser means our own full size. Otherwise the smaller of the two is
    // used, and the size field reports exactly the bytes written.
    const uint16_t size =
        pluginFuncs->size ? std::min<uint16_t>(pluginFuncs->size, sizeof funcs) : static_cast<uint16_t>(sizeof funcs);
    funcs.size = size;
    // The major version goes in the high byte and the minor version in the low byte.
    funcs.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    funcs.newp = &newInstance;
    funcs.destroy = &destroyInstance;
    funcs.setwindow = &setWindow;
    funcs.newstream = &newStream;
    funcs.destroystream = &destroyStream;
    funcs.asfile = &streamAsFile;
    funcs.writeready = &writeReady;
    funcs.write = &write;
    funcs.print = &print;
    funcs.event = &handleEvent;
    funcs.urlnotify = &urlNotify;
    funcs.getvalue = &getValue;
    funcs.setvalue = &setValue;
    // Only as much as the browser made room for.
    std::memcpy(pluginFuncs, &funcs, size);
}

}  // namespace

NP_EXPORT(const char*) NP_GetMIMEDescription(void) {
    try {
        // The list is read again on each call. A failure leaves an empty string, never a dangling
        // pointer.
        g_mimeDescription = getFactoryInstance()->getMimeDescriptionList();
    } catch (...) {
        g_mimeDescription.clear();
    }
    return g_mimeDescription.c_str();
}

NP_EXPORT(NPError) NP_GetValue(void*, NPPVariable variable, void* value) {
    // A null output pointer is refused before any variable is looked at.
    if (!value) return NPERR_INVALID_PARAM;
    try {
        // Asked without an instance: there is no MIME type to go by.
        switch (variable) {
        case NPPVpluginNameString:
            // The pointer stays valid until the next query overwrites g_pluginName.
            g_pluginName = getFactoryInstance()->getPluginName("");
            *static_cast<const char**>(value) = g_pluginName.c_str();
            return NPERR_NO_ERROR;
        case NPPVpluginDescriptionString:
            g_pluginDescription = getFactoryInstance()->getPluginDescription("");
            *static_cast<const char**>(value) = g_pluginDescription.c_str();
            return NPERR_NO_ERROR;
        case NPPVpluginNeedsXEmbed: *static_cast<NPBool*>(value) = 0; return NPERR_NO_ERROR;
        default: return NPERR_INVALID_PARAM;
        }
    } catch (...) {
        return NPERR_GENERIC_ERROR;
    }
}

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs) {
    if (!browserFuncs || !pluginFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
    // Only a newer major version is refused. An older one is accepted and its shorter table leaves
    // the extra entries absent.
    if ((browserFuncs->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    // The thread that calls this is recorded as the main thread before anything else can release
    // objects.
    NpapiBrowser::setMainThread();
    NpapiBrowser::install(*browserFuncs);
    fillPluginFuncs(pluginFuncs);
    try {
        getFactoryInstance()->globalPluginInitialize();
    } catch (...) {
        // A failed global init undoes install, so no browser function is called afterwards.
        NpapiBrowser::uninstall();
        return NPERR_MODULE_LOAD_FAILED_ERROR;
    }
    return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pluginFuncs) {
    if (!pluginFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
    fillPluginFuncs(pluginFuncs);
    return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_Shutdown(void) {
    // Parked releases are made while the browser table is still installed. After uninstall they
    // could only be dropped.
    NpapiBrowser::drainReleases();
    try {
        getFactoryInstance()->globalPluginDeinitialize();
    } catch (...) {
        // The module is being released either way.
    }
    NpapiBrowser::uninstall();
    return NPERR_NO_ERROR;
}
