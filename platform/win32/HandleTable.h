#pragma once

// The events behind the HANDLE values of CreateEventW. The table holds one reference per open
// handle; anybody may take another one (a waiter for the length of its wait, the driver for as
// long as it signals the event), so closing a handle that another thread uses only drops the
// table's reference and never frees the event under that thread.

#include "platform/win32/Event.h"
#include "platform/win32/WinTypes.h"

#include <memory>

namespace win32 {

HANDLE registerEvent(std::shared_ptr<Event> event);

// The event behind an open handle, or null for a null, closed or unknown handle.
std::shared_ptr<Event> eventFromHandle(HANDLE handle);

// Drops the table's reference; false when the handle was not open.
bool closeHandle(HANDLE handle);

}  // namespace win32
