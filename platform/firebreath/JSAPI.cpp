#include "platform/firebreath/JSAPI.h"

#include <algorithm>
#include <exception>

namespace FB {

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
    for (const JSObjectPtr& listener : listenersOf(name)) listener->InvokeAsync("", args);
}

void JSAPIImpl::invokeListeners(const std::string& name, const VariantList& args) {
    for (const JSObjectPtr& listener : listenersOf(name)) {
        try {
            listener->Invoke("", args);
        } catch (const std::exception&) {
            // An error of the page's handler stays in the page; the other listeners still hear.
        }
    }
}

}  // namespace FB
