// The page's view of the plugin: an NPObject whose methods and properties are those of the root
// FB::JSAPI, plus the listener methods of a page element.
//
// Listeners: addEventListener("onDeviceList", fn) keeps fn under the fired name "ononDeviceList"
// ("on" is put in front of the name the page gives); attachEvent and detachEvent take the fired
// name as it stands. Once the plugin answers for addEventListener it also receives the element's
// own event types ("click"): those, recognisable by not starting with "on", go on to the element's
// DOM method, so the page's ordinary listeners keep working.
//
// QtWebKit remembers a "yes" to hasMethod for every object of the same NPClass, so the answers
// depend only on the name and the scripting object's class, never on an instance's state.
// Errors of a call reach the page as a JavaScript exception carrying the error's message; nothing
// is thrown into the browser.
#pragma once

#include "platform/firebreath/JSAPI.h"
#include "platform/firebreath/npapi/NpapiAbi.h"
#include "platform/firebreath/npapi/NpapiBrowserHost.h"

class NpapiScriptableObject : public NPObject {
public:
    // A new scripting object for the page (main thread); the caller owns the one reference.
    static NPObject* create(const NpapiBrowserHostPtr& host, const FB::JSAPIPtr& api);
    static NPClass* npClass();

    // The names that the object answers for on top of the scripting object's own methods.
    static bool isListenerMethod(const std::string& name);

private:
    class PageCall;

    NpapiScriptableObject() = default;

    // NPClass callbacks.
    static NPObject* allocate(NPP instance, NPClass* npClass);
    static void deallocate(NPObject* object);
    static void invalidate(NPObject* object);
    static bool hasMethod(NPObject* object, NPIdentifier name);
    static bool invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result);
    static bool invokeDefault(NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result);
    static bool hasProperty(NPObject* object, NPIdentifier name);
    static bool getProperty(NPObject* object, NPIdentifier name, NPVariant* result);
    static bool setProperty(NPObject* object, NPIdentifier name, const NPVariant* value);
    static bool removeProperty(NPObject* object, NPIdentifier name);
    static bool enumerate(NPObject* object, NPIdentifier** names, uint32_t* count);
    static bool construct(NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result);

    FB::variant callListenerMethod(const std::string& name, const FB::VariantList& args);
    FB::variant forwardToElement(const std::string& name, const FB::VariantList& args);

    NpapiBrowserHostPtr m_host;
    FB::JSAPIPtr m_api;
    FB::JSObjectPtr m_domForwarder;  // page function that calls the element's DOM method
};
