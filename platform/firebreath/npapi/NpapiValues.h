// Values between the page and the plugin, on the browser's main thread.
//
//   page (NPVariant)         plugin (FB::variant)
//   undefined                empty
//   null                     null
//   boolean                  bool
//   int32 / double           int32_t / double
//   string (UTF-8)           std::string, byte for byte
//   object, function, array  FB::JSObjectPtr (a page array can be read as a list)
//
// Back to the page, integers become int32 when they fit and double otherwise, an FB::VariantList
// becomes a new Array and an FB::VariantMap a new Object, both made through the window's own
// Array and Object so that the page sees ordinary objects.
#pragma once

#include "platform/firebreath/npapi/NpapiAbi.h"
#include "platform/firebreath/npapi/NpapiBrowserHost.h"
#include "platform/firebreath/npapi/NpapiVariant.h"
#include "platform/firebreath/variant.h"

class NpapiValues {
public:
    static FB::variant toVariant(NpapiBrowserHost& host, const NPVariant& value);
    // Fills out (void on entry) with a value the caller owns; FB::script_error when the page
    // cannot hold it (no window, the browser refuses to make an object).
    static void toNPVariant(NpapiBrowserHost& host, const FB::variant& value, NPVariant& out);

private:
    static NPObject* newPageObject(NpapiBrowserHost& host, const char* constructor);
    static void setElement(NpapiBrowserHost& host, NPObject* object, NPIdentifier name, const FB::variant& value);
};
