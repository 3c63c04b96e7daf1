#pragma once

// What the system's code takes from <windows.h>: base types, events, waits and sleep.

#include "platform/win32/SyncApi.h"
#include "platform/win32/WinTypes.h"
