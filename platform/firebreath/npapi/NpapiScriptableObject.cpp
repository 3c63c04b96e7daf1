/*
 * Implements the NPClass callbacks of the object the page scripts. Every method call and property
 * read or write goes through PageCall, which drains parked releases, holds the host and the root
 * JSAPI for the whole call, and turns errors into page exceptions. invoke converts the arguments
 * with NpapiValues, sends the four listener names to callListenerMethod and every other name to
 * the JSAPI, then converts the answer into the browser's result slot. Listener types without an
 * "on" prefix go through forwardToElement, which builds a page function once and reuses it. After
 * invalidate empties the members, page calls fail with an exception.
 */
#include "platform/firebreath/npapi/NpapiScriptableObject.h"

#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiValues.h"
#include "platform/firebreath/npapi/NpapiVariant.h"
#include "platform/firebreath/script_error.h"

#include <cstring>
#include <exception>

namespace {

// Evaluated once per object into m_domForwarder. It calls the method from EventTarget.prototype,
// or from Node.prototype where EventTarget is absent, on the element, so the element's own DOM
// method runs rather than the plugin's answer for the same name.
const char* const FORWARDER_SOURCE =
    "(function(method,element,type,listener,capture){"
    "var target=window.EventTarget?EventTarget.prototype:Node.prototype;"
    "return target[method].call(element,type,listener,capture);})";

// Filled on the first npClass call; a structVersion of zero marks it as not filled yet.
NPClass g_class = {};

// Gives a result slot a defined value before any body runs, so a call that fails still leaves the
// browser a void result.
void setVoid(NPVariant* value) {
    value->type = NPVariantType_Void;
    value->value.objectValue = nullptr;
}

// Runs a page call; its error reaches the page as an exception with the error's message.
template <typename Call>
void reportErrors(NPObject* object, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        // FB::script_error is a std::exception, so its message reaches the page unchanged.
        NpapiBrowser::setException(object, error.what());
    } catch (...) {
        // Anything else still becomes a page exception instead of unwinding into the browser.
        NpapiBrowser::setException(object, "Unknown error");
    }
}

std::string listenerType(const FB::VariantList& args) {
    // An empty list or a non-string type fails, e.g. addEventListener(5, fn) gives "Invalid
    // argument 1".
    if (args.empty() || !args[0].is_of_type<std::string>()) throw FB::script_error("Invalid argument 1");
    return args[0].convert_cast<std::string>();
}

// The listener argument: a page function, or nothing (null, undefined), which changes nothing.
FB::JSObjectPtr listenerFunction(const FB::VariantList& args) {
    // A missing second argument counts as null, and the caller then does nothing.
    if (args.size() < 2) return FB::JSObjectPtr();
    if (args[1].empty() || args[1].is_null()) return FB::JSObjectPtr();
    // Any page object passes this check; a number or a string fails.
    if (!args[1].is_of_type<FB::JSObjectPtr>()) throw FB::script_error("Invalid argument 2");
    return args[1].convert_cast<FB::JSObjectPtr>();
}

}  // namespace

// What a page call (a method, a property read or write) does around its body: the releases that
// other threads parked are done first, the plugin's side is held for the whole call (a page
// function it runs may remove the element and so the instance), a call on an object the browser
// has cut loose fails, and every error reaches the page as an exception.
class NpapiScriptableObject::PageCall {
public:
    // Runs before the caller checks result, so releases are drained on every call, even one that
    // then returns false.
    explicit PageCall(NPObject* object) : m_object(object), m_self(static_cast<NpapiScriptableObject*>(object)) {
        NpapiBrowser::drainReleases();
        // Copies, not references: if a page function removes the element and invalidate resets the
        // members, these copies keep the host and the API alive until the call returns.
        m_host = m_self->m_host;
        m_api = m_self->m_api;
    }

    // Runs body(self, host, api); true, as the browser expects once the call was made.
    template <typename Body>
    bool run(Body body) {
        reportErrors(m_object, [&] {
            // Empty after invalidate, so the call reports an exception instead of using reset
            // pointers.
            if (!m_host || !m_api) throw FB::script_error("The plugin is gone");
            body(*m_self, *m_host, *m_api);
        });
        return true;
    }

private:
    NPObject* m_object;
    NpapiScriptableObject* m_self;
    NpapiBrowserHostPtr m_host;
    FB::JSAPIPtr m_api;
};

NPClass* NpapiScriptableObject::npClass() {
    if (g_class.structVersion == 0) {
        NPClass npClass = {};
        npClass.structVersion = NP_CLASS_STRUCT_VERSION_3;
        npClass.allocate = &allocate;
        npClass.deallocate = &deallocate;
        npClass.invalidate = &invalidate;
        npClass.hasMethod = &hasMethod;
        npClass.invoke = &invoke;
        npClass.invokeDefault = &invokeDefault;
        npClass.hasProperty = &hasProperty;
        npClass.getProperty = &getProperty;
        npClass.setProperty = &setProperty;
        npClass.removeProperty = &removeProperty;
        npClass.enumerate = &enumerate;
        npClass.construct = &construct;
        g_class = npClass;
    }
    return &g_class;
}

NPObject* NpapiScriptableObject::create(const NpapiBrowserHostPtr& host, const FB::JSAPIPtr& api) {
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    // Without createobject, or when it fails, the caller gets null and no object exists.
    if (!funcs.createobject) return nullptr;
    // The browser builds the object through allocate in npClass, so the cast below holds.
    NPObject* object = funcs.createobject(host->instance(), npClass());
    if (!object) return nullptr;
    auto* self = static_cast<NpapiScriptableObject*>(object);
    // Set after allocation; a page call before this point would find them empty and fail.
    self->m_host = host;
    self->m_api = api;
    return object;
}

bool NpapiScriptableObject::isListenerMethod(const std::string& name) {
    return name == "addEventListener" || name == "removeEventListener" || name == "attachEvent" ||
           name == "detachEvent";
}

NPObject* NpapiScriptableObject::allocate(NPP, NPClass*) { return new NpapiScriptableObject(); }

void NpapiScriptableObject::deallocate(NPObject* object) { delete static_cast<NpapiScriptableObject*>(object); }

void NpapiScriptableObject::invalidate(NPObject* object) {
    // The browser drops the instance: let go of the plugin's side now, the memory goes later.
    auto* self = static_cast<NpapiScriptableObject*>(object);
    // Later page calls on this object find m_host or m_api empty and fail in PageCall::run.
    self->m_domForwarder.reset();
    self->m_api.reset();
    self->m_host.reset();
}

bool NpapiScriptableObject::hasMethod(NPObject* object, NPIdentifier name) {
    auto* self = static_cast<NpapiScriptableObject*>(object);
    // No PageCall here: nothing is drained, and any error simply answers no.
    try {
        const std::string text = NpapiBrowser::identifierName(name);
        // Answered before m_api is read, so an invalidated object still claims these names.
        if (isListenerMethod(text)) return true;
        FB::JSAPIPtr api = self->m_api;
        // A null API, as after invalidate, answers no for every other name.
        return api && api->HasMethod(text);
    } catch (...) {
        return false;
    }
}

bool NpapiScriptableObject::invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                                   NPVariant* result) {
    PageCall call(object);
    // A null result slot fails the call without running it.
    if (!result) return false;
    setVoid(result);
    return call.run([&](NpapiScriptableObject& self, NpapiBrowserHost& host, FB::JSAPI& api) {
        const std::string method = NpapiBrowser::identifierName(name);
        FB::VariantList list;
        // Null args gives an empty list, whatever count says.
        if (args) {
            list.reserve(count);
            for (uint32_t i = 0; i < count; ++i) list.push_back(NpapiValues::toVariant(host, args[i]));
        }
        FB::variant answer =
            isListenerMethod(method) ? self.callListenerMethod(method, list) : api.Invoke(method, list);
        NpapiValues::toNPVariant(host, answer, *result);
    });
}

FB::variant NpapiScriptableObject::callListenerMethod(const std::string& name, const FB::VariantList& args) {
    const std::string type = listenerType(args);
    const bool domStyle = name == "addEventListener" || name == "removeEventListener";
    // addEventListener("click", fn) goes to the element, while addEventListener("onload", fn)
    // stays with the plugin; attachEvent and detachEvent never forward.
    if (domStyle && type.compare(0, 2, "on") != 0) return forwardToElement(name, args);
    FB::JSObjectPtr listener = listenerFunction(args);
    // A null or missing listener makes the call a no-op that returns undefined.
    if (!listener) return FB::variant();
    // addEventListener("onready", f) and attachEvent("ononready", f) therefore reach the same
    // fired name.
    const std::string firedName = domStyle ? "on" + type : type;
    if (name == "addEventListener" || name == "attachEvent")
        m_api->registerEventMethod(firedName, listener);
    else
        m_api->unregisterEventMethod(firedName, listener);
    return FB::variant();
}

FB::variant NpapiScriptableObject::forwardToElement(const std::string& name, const FB::VariantList& args) {
    // A local copy keeps the host alive through the page calls below, even if invalidate resets
    // m_host meanwhile.
    NpapiBrowserHostPtr host = m_host;
    NPP instance = host->instance();
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    // Made on the first forwarded call and kept until invalidate.
    if (!m_domForwarder) {
        NPObject* window = host->windowObject();
        // The length is passed explicitly, since an NPString need not end in a NUL.
        NPString source = {FORWARDER_SOURCE, static_cast<uint32_t>(std::strlen(FORWARDER_SOURCE))};
        // Owns the evaluation result and releases it when this block ends.
        NpapiVariant made;
        if (!window || !funcs.evaluate || !funcs.evaluate(instance, window, &source, made.get()) ||
            made.get()->type != NPVariantType_Object)
            throw FB::script_error("The page element's listeners cannot be reached");
        m_domForwarder = host->getJSObject(made.get()->value.objectValue);
    }
    NPObject* element = nullptr;
    // The browser hands the element back with a reference the caller must release, which happens
    // right after it is wrapped.
    if (!funcs.getvalue || funcs.getvalue(instance, NPNVPluginElementNPObject, &element) != NPERR_NO_ERROR || !element)
        throw FB::script_error("The plugin has no page element");
    FB::JSObjectPtr elementObject = host->getJSObject(element);
    NpapiBrowser::releaseObject(element);
    // Matches the forwarder's (method, element, type, listener, capture): a missing listener
    // becomes undefined and a missing capture false.
    FB::VariantList call{FB::variant(name), FB::variant(elementObject), args[0],
                         args.size() > 1 ? args[1] : FB::variant(), args.size() > 2 ? args[2] : FB::variant(false)};
    return m_domForwarder->Invoke("", call);
}

// The object cannot be called as a function; false reports the failure with a void result.
bool NpapiScriptableObject::invokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant* result) {
    if (result) setVoid(result);
    return false;
}

bool NpapiScriptableObject::hasProperty(NPObject* object, NPIdentifier name) {
    auto* self = static_cast<NpapiScriptableObject*>(object);
    // Like hasMethod: no drain and no exception, and an error answers no.
    try {
        FB::JSAPIPtr api = self->m_api;
        return api && api->HasProperty(NpapiBrowser::identifierName(name));
    } catch (...) {
        return false;
    }
}

bool NpapiScriptableObject::getProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
    PageCall call(object);
    // A null result slot fails the call without running it.
    if (!result) return false;
    setVoid(result);
    return call.run([&](NpapiScriptableObject&, NpapiBrowserHost& host, FB::JSAPI& api) {
        FB::variant value = api.GetProperty(NpapiBrowser::identifierName(name));
        NpapiValues::toNPVariant(host, value, *result);
    });
}

bool NpapiScriptableObject::setProperty(NPObject* object, NPIdentifier name, const NPVariant* value) {
    PageCall call(object);
    return call.run([&](NpapiScriptableObject&, NpapiBrowserHost& host, FB::JSAPI& api) {
        if (!value) throw FB::script_error("The plugin is gone");
        api.SetProperty(NpapiBrowser::identifierName(name), NpapiValues::toVariant(host, *value));
    });
}

// Deleting a property from the page is always refused.
bool NpapiScriptableObject::removeProperty(NPObject*, NPIdentifier) { return false; }

bool NpapiScriptableObject::enumerate(NPObject*, NPIdentifier** names, uint32_t* count) {
    // No names are listed, and nothing is allocated for the browser to free.
    if (!names || !count) return false;
    *names = nullptr;
    *count = 0;
    return true;
}

// Using new on the object is always refused.
bool NpapiScriptableObject::construct(NPObject*, const NPVariant*, uint32_t, NPVariant* result) {
    if (result) setVoid(result);
    return false;
}
