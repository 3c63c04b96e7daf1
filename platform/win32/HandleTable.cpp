#include "HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace win32 {
namespace {

struct Table {
    std::mutex mutex;
    // Starts away from 0 and steps by 4 so a handle looks like the kernel's and is never null.
    uintptr_t nextKey = 0x1000;
    std::unordered_map<uintptr_t, std::shared_ptr<Event>> events;
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

HANDLE registerEvent(std::shared_ptr<Event> event)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const uintptr_t key = t.nextKey;
    t.nextKey += 4;
    t.events.emplace(key, std::move(event));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<Event> eventFromHandle(HANDLE handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.events.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.events.end() ? nullptr : it->second;
}

bool closeHandle(HANDLE handle)
{
    std::shared_ptr<Event> dropped;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.events.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.events.end())
        return false;
    dropped = std::move(it->second);
    t.events.erase(it);
    return true;
}

}  // namespace win32
