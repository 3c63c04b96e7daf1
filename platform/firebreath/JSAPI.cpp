#include "platform/firebreath/JSAPI.h"

#include "platform/firebreath/PageConsole.h"

#include <algorithm>

namespace FB {

namespace {

// The console line about a listener of the fired name that failed, under the event's page name.
JSObject::AsyncFailure reportFailureOf(const boost::weak_ptr<BrowserHost>& console, const std::string& firedName) {
    const std::string event = firedName.compare(0, 2, "on") == 0 ? firedName.substr(2) : firedName;
    return [console, event](const std::string& message) {
        logToPageConsole(console.lock(), variant_list_of("Error in a listener of " + event + ": ")(message));
    };
}

}  // namespace

void JSAPIImpl::registerEventMethod(const std::string& name, const JSObjectPtr& listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    // As on a page element, adding the same listener twice keeps one: it is called once per event.
    auto& list = m_listeners[name];
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void JSAPIImpl::unregisterEventMethod(const std::string& name, const JSObjectPtr& listener) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    auto found = m_listeners.find(name);
    if (found == m_listeners.end()) return;
    auto& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

std::vector<JSObjectPtr> JSAPIImpl::listenersOf(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    auto found = m_listeners.find(name);
    return found != m_listeners.end() ? found->second : std::vector<JSObjectPtr>();
}

void JSAPIImpl::FireEvent(const std::string& name, const VariantList& args) {
    // Queued, not called: a page handler never runs inside the call that fired its event.
    const JSObject::AsyncFailure failed = reportFailureOf(m_console, name);
    for (const JSObjectPtr& listener : listenersOf(name)) listener->InvokeAsync("", args, failed);
}

void JSAPIImpl::invokeListeners(const std::string& name, const VariantList& args) {
    // An error of the page's handler stays in the page; the other listeners still hear.
    const JSObject::AsyncFailure failed = reportFailureOf(m_console, name);
    for (const JSObjectPtr& listener : listenersOf(name)) invokeReportingFailure(*listener, "", args, failed);
}

}  // namespace FB
