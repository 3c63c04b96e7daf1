#pragma once

// What the system's code takes from <windows.h>: base types, events, waits and sleep.

#include "SyncApi.h"
#include "WinTypes.h"
