#include "platform/win32/HandleTable.h"

#include "platform/win32/HandleRegistry.h"

namespace win32 {
namespace {

HandleRegistry<Event>& events() {
    static HandleRegistry<Event> registry(0x1000);
    return registry;
}

}  // namespace

HANDLE registerEvent(std::shared_ptr<Event> event) { return events().add(std::move(event)); }

std::shared_ptr<Event> eventFromHandle(HANDLE handle) { return events().find(handle); }

bool closeHandle(HANDLE handle) {
    // The removed reference dies here, outside the registry's lock.
    return events().remove(handle) != nullptr;
}

}  // namespace win32
