// FB::PluginCore: the base of a plugin object. The browser bridge gives it its host, asks it for the
// root scripting object (made once, on first demand) and calls shutdown when the page goes away.
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/JSAPI.h"
#include "platform/firebreath/PluginEvent.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <mutex>

namespace FB {

class PluginEventSink : public boost::enable_shared_from_this<PluginEventSink> {
public:
    virtual ~PluginEventSink() = default;
    // True when the event was handled.
    virtual bool HandleEvent(PluginEvent* event, PluginEventSource* source) = 0;
};

class PluginCore : public PluginEventSink {
public:
    PluginCore() = default;
    ~PluginCore() override = default;

    virtual void SetHost(const BrowserHostPtr& host) { m_host = host; }
    virtual void SetWindow(PluginWindow* window) { m_window = window; }
    virtual void ClearWindow() { m_window = nullptr; }
    // The bridge reports the plugin ready once it is set up; onPluginReady runs last.
    virtual void setReady() { onPluginReady(); }
    virtual void onPluginReady() {}
    virtual void shutdown() {}
    virtual bool isWindowless() { return true; }

    // The root scripting object: made through createJSAPI the first time it is asked for.
    virtual JSAPIPtr getRootJSAPI();
    void releaseRootJSAPI();

protected:
    virtual JSAPIPtr createJSAPI() = 0;

    BrowserHostPtr m_host;
    PluginWindow* m_window = nullptr;

private:
    // Guards m_rootJSAPI, made once also when a reader thread asks first; taken under no other lock
    // (recursive: making the scripting object may ask for it again). Taken under it: what
    // createJSAPI takes, and what the scripting object's end takes when its last reference goes
    // here; in this plugin the request link's lock, and the held ports' lock and the release of
    // page objects.
    std::recursive_mutex m_rootMutex;
    JSAPIPtr m_rootJSAPI;
};

typedef boost::shared_ptr<PluginCore> PluginCorePtr;

}  // namespace FB
