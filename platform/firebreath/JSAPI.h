// FB::JSAPI: an object that the page scripts. The page calls its methods and properties by name
// and listens to its events.
//
// FireEvent may be called on any thread and never waits for the page: each listener is called
// later on the browser's main thread, with the event's arguments, never inside the call that fired.
// invokeListeners is the main thread's own delivery, for a step that was queued already.
//
// A listener whose call fails (the browser reports it as failed) is told of in one line of the
// page console, naming the event and the error; the other listeners still hear the event.
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/JSObject.h"
#include "platform/firebreath/variant.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace FB {

class JSAPI : public boost::enable_shared_from_this<JSAPI> {
public:
    virtual ~JSAPI() = default;

    virtual bool HasMethod(const std::string& name) const = 0;
    virtual bool HasProperty(const std::string& name) const = 0;
    virtual variant Invoke(const std::string& name, const VariantList& args) = 0;
    virtual variant GetProperty(const std::string& name) = 0;
    virtual void SetProperty(const std::string& name, const variant& value) = 0;

    // Listeners are kept under the name the event is fired with.
    virtual void registerEventMethod(const std::string& name, const JSObjectPtr& listener) = 0;
    virtual void unregisterEventMethod(const std::string& name, const JSObjectPtr& listener) = 0;
};

typedef boost::shared_ptr<JSAPI> JSAPIPtr;
typedef boost::weak_ptr<JSAPI> JSAPIWeakPtr;

// The event half shared by every scripting object.
class JSAPIImpl : public JSAPI {
public:
    // `console`: the host whose page console hears of a failed listener (none: nobody hears).
    explicit JSAPIImpl(const BrowserHostPtr& console = BrowserHostPtr()) : m_console(console) {}

    void registerEventMethod(const std::string& name, const JSObjectPtr& listener) override;
    void unregisterEventMethod(const std::string& name, const JSObjectPtr& listener) override;

    void FireEvent(const std::string& name, const VariantList& args);
    // Calls the listeners of the fired name at once, on the calling thread, which must be the main
    // thread; a listener's error stays in the page. Only for a step that the main thread already
    // runs later than the call that caused the event, so a handler still never runs inside it.
    void invokeListeners(const std::string& name, const VariantList& args);

private:
    std::vector<JSObjectPtr> listenersOf(const std::string& name);

    // Held weakly: a report queued with a listener's call must not keep the host alive.
    boost::weak_ptr<BrowserHost> m_console;

    // Guards m_listeners; never held across a listener's call, so a listener may add or remove.
    // Taken under no other lock (the page adds and removes listeners, and an event is fired or
    // delivered, on the main thread with no lock held), and nothing is taken under it.
    std::mutex m_listenersMutex;
    std::map<std::string, std::vector<JSObjectPtr>> m_listeners;
};

}  // namespace FB
