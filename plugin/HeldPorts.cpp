#include "plugin/HeldPorts.h"

#include <mutex>
#include <set>

namespace heldports {

namespace {

// Guards heldHandles(); taken under no other lock but the plugin object's root mutex (a scripting
// object that ends there still holding a handle), and never held across a driver call.
std::mutex& heldMutex() {
    static std::mutex mutex;
    return mutex;
}

std::multiset<FT_HANDLE>& heldHandles() {
    static std::multiset<FT_HANDLE> handles;
    return handles;
}

}  // namespace

void hold(FT_HANDLE handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(heldMutex());
    heldHandles().insert(handle);
}

void release(FT_HANDLE handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(heldMutex());
    auto found = heldHandles().find(handle);
    if (found != heldHandles().end()) heldHandles().erase(found);
}

bool isHeld(FT_HANDLE handle) {
    std::lock_guard<std::mutex> lock(heldMutex());
    return heldHandles().count(handle) > 0;
}

}  // namespace heldports
