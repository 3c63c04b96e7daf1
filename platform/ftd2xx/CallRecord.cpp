/*
 * Maps each Call to the name of its driver function for messages; a value outside the enumerators
 * gets "FT_?".
 */
#include "platform/ftd2xx/CallRecord.h"

namespace ftd2xx {

const char* callName(Call call) {
    switch (call) {
    case Call::Open: return "FT_OpenEx";
    case Call::Close: return "FT_Close";
    case Call::SetBaudRate: return "FT_SetBaudRate";
    case Call::SetDataCharacteristics: return "FT_SetDataCharacteristics";
    case Call::SetUsbParameters: return "FT_SetUSBParameters";
    case Call::SetTimeouts: return "FT_SetTimeouts";
    case Call::Purge: return "FT_Purge";
    case Call::SetEventNotification: return "FT_SetEventNotification";
    case Call::GetQueueStatus: return "FT_GetQueueStatus";
    case Call::Read: return "FT_Read";
    case Call::Write: return "FT_Write";
    case Call::StopInTask: return "FT_StopInTask";
    case Call::RestartInTask: return "FT_RestartInTask";
    case Call::ResetDevice: return "FT_ResetDevice";
    case Call::ResetPort: return "FT_ResetPort";
    case Call::CyclePort: return "FT_CyclePort";
    }
    // Reached only by a Call value that is not one of the listed enumerators, e.g. one cast from
    // an integer.
    return "FT_?";
}

}  // namespace ftd2xx
