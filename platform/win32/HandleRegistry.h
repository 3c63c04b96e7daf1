#pragma once

// Hands out opaque handle values for shared objects and finds the object again from a handle.
// A handle is only a key, never dereferenced, so a null, stale or made-up handle is recognised
// and refused rather than followed. Keys are never reused: a closed handle stays invalid for good.
// Whoever looks an object up gets a reference of its own, so removing a handle while another
// thread works with its object only drops the registry's reference.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace win32 {

template <typename T>
class HandleRegistry {
public:
    // Registries of different kinds start at different keys so that a handle of one kind handed
    // to the other kind's calls is unknown there.
    explicit HandleRegistry(uintptr_t firstKey) : m_nextKey(firstKey) {}
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;

    void* add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uintptr_t key = m_nextKey;
        // Steps of 4 keep handles looking like the kernel's, and never null.
        m_nextKey += 4;
        m_objects.emplace(key, std::move(object));
        return reinterpret_cast<void*>(key);
    }

    std::shared_ptr<T> find(const void* handle) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find(reinterpret_cast<uintptr_t>(handle));
        return it == m_objects.end() ? nullptr : it->second;
    }

    // The object the handle stood for (null when it was not open), now no longer reachable by it.
    std::shared_ptr<T> remove(const void* handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == m_objects.end()) return nullptr;
        std::shared_ptr<T> removed = std::move(it->second);
        m_objects.erase(it);
        return removed;
    }

private:
    // Guards the handle table; a leaf lock, taken under the link's lock by driver calls.
    mutable std::mutex m_mutex;
    uintptr_t m_nextKey;
    std::unordered_map<uintptr_t, std::shared_ptr<T>> m_objects;
};

}  // namespace win32
