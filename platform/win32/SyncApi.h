#pragma once

// The Windows event, wait and sleep calls. Every wait and sleep is measured on the win32 clock
// (Clock.h), so a test that raises the clock's rate shortens them all alike.

#include "platform/win32/WinTypes.h"

// Names are accepted for the call's shape only: every call makes a new, unnamed event.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 when signalled within `milliseconds`, WAIT_TIMEOUT when not, WAIT_FAILED for a
// null, closed or unknown handle. A handle closed during the wait keeps the wait going until it
// is signalled (by a holder of its own reference) or times out.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// FALSE for a null, closed or unknown handle.
BOOL CloseHandle(HANDLE handle);

void Sleep(DWORD milliseconds);

// Milliseconds of the win32 clock, wrapping like the system's tick count.
DWORD GetTickCount();
