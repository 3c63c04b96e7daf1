// The browser host of one NPAPI plugin instance.
//
// Work for the browser's main thread goes through NPN_PluginThreadAsyncCall. The browser is handed
// a ticket number, never a pointer: shutdown (on NPP_Destroy) withdraws the instance's tickets, so
// a call the browser still runs later finds nothing, and callers waiting for a result are released
// with an FB::script_error. After shutdown the instance handle is never used again.
//
// Page objects are wrapped once per NPObject while a wrapper lives, so the same page function
// always gives the same FB::JSObjectPtr (a listener can be removed with the function it was added
// with).
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/npapi/NpapiAbi.h"

#include <boost/weak_ptr.hpp>

#include <map>
#include <mutex>

class NpapiBrowserHost : public FB::BrowserHost {
public:
    explicit NpapiBrowserHost(NPP instance);
    ~NpapiBrowserHost() override;

    FB::DOM::WindowPtr getDOMWindow() override;
    void freeRetainedObjects() override;
    bool isMainThread() const override;

    // Main thread only, while the host has not shut down; otherwise FB::script_error.
    NPP instance() const;
    // The wrapper of a page object (main thread).
    FB::JSObjectPtr getJSObject(NPObject* object);
    // The page's window object, or null (main thread; the host keeps the reference).
    NPObject* windowObject();

protected:
    bool postToMainThread(const boost::function<void()>& call) override;
    void onShutdown() override;

private:
    static void runTicket(void* ticket);

    NPP m_instance;
    bool m_callsOpen = true;  // under the ticket registry's lock
    // Main thread only.
    NPObject* m_window = nullptr;
    std::map<NPObject*, boost::weak_ptr<FB::JSObject>> m_wrappers;
    size_t m_wrappersSwept = 0;
};

typedef boost::shared_ptr<NpapiBrowserHost> NpapiBrowserHostPtr;
