#include "platform/firebreath/PluginCore.h"

namespace FB {

JSAPIPtr PluginCore::getRootJSAPI() {
    // Reader threads ask for the root object too; it must still be made only once.
    std::lock_guard<std::recursive_mutex> lock(m_rootMutex);
    if (!m_rootJSAPI) m_rootJSAPI = createJSAPI();
    return m_rootJSAPI;
}

void PluginCore::releaseRootJSAPI() {
    std::lock_guard<std::recursive_mutex> lock(m_rootMutex);
    m_rootJSAPI.reset();
}

}  // namespace FB
