#pragma once

// The log a simulated device keeps of the driver calls made on it, so that tests can assert
// the order, the written bytes and the timing (on the win32 clock) of what a caller did.

#include "platform/ftd2xx/FtTypes.h"

#include <cstdint>
#include <vector>

namespace ftd2xx {

enum class Call {
    Open,
    Close,
    SetBaudRate,
    SetDataCharacteristics,
    SetUsbParameters,
    SetTimeouts,
    Purge,
    SetEventNotification,
    GetQueueStatus,
    Read,
    Write,
    StopInTask,
    RestartInTask,
    ResetDevice,
    ResetPort,
    CyclePort,
};

// The driver function's name, e.g. "FT_Write", for messages.
const char* callName(Call call);

struct CallRecord {
    Call call;
    double clockMs;                   // win32 clock when the call came in
    FT_STATUS status;                 // what the call answered
    std::vector<uint32_t> arguments;  // the call's numbers in order; Read and Write: asked, done
    std::vector<uint8_t> bytes;       // Write: bytes written; Read: bytes returned
};

}  // namespace ftd2xx
