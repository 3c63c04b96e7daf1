// FB::JSObject over a page object (NPObject) of one plugin instance.
//
// The wrapper holds one reference to the page object. Calls made off the browser's main thread are
// carried over to it while the caller waits; InvokeAsync queues the call and returns. Once the
// instance's host has shut down every call fails with FB::script_error at once.
#pragma once

#include "platform/firebreath/JSObject.h"
#include "platform/firebreath/npapi/NpapiAbi.h"
#include "platform/firebreath/npapi/NpapiBrowserHost.h"

class NpapiJSObject : public FB::JSObject {
public:
    // Main thread; takes a reference of its own to the object.
    NpapiJSObject(const NpapiBrowserHostPtr& host, NPObject* object);
    ~NpapiJSObject() override;

    NpapiJSObject(const NpapiJSObject&) = delete;
    NpapiJSObject& operator=(const NpapiJSObject&) = delete;

    NPObject* getNPObject() const { return m_object; }

    bool HasProperty(const std::string& name) const override;
    FB::variant GetProperty(const std::string& name) const override;
    FB::variant Invoke(const std::string& method, const FB::VariantList& args) override;
    bool InvokeAsync(const std::string& method, const FB::VariantList& args, const AsyncFailure& failed) override;
    bool GetArrayValues(FB::VariantList& values) const override;

    // Longest page array read as a list: a page cannot make the plugin read forever.
    static const uint32_t MAX_ARRAY_LENGTH = 100000;

private:
    bool hasProperty(const std::string& name) const;
    FB::variant getProperty(NPIdentifier name) const;
    FB::variant invoke(const std::string& method, const FB::VariantList& args);
    bool getArrayValues(FB::VariantList& values) const;

    NpapiBrowserHostPtr m_host;
    NPObject* m_object;
};
