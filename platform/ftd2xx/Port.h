#pragma once

// One open device, whichever backend serves it. The driver calls have checked their arguments
// before they get here. A port stays callable after close() (another thread may still hold it
// from before the handle was closed) and then answers FT_INVALID_HANDLE.

#include "platform/ftd2xx/FtTypes.h"
#include "platform/win32/Event.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ftd2xx {

class Port {
public:
    virtual ~Port() = default;

    // The DeviceInfo::key of the device this port was opened on.
    virtual const std::string& deviceKey() const = 0;

    virtual FT_STATUS setBaudRate(uint32_t baudRate) = 0;
    virtual FT_STATUS setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) = 0;
    virtual FT_STATUS setUsbParameters(uint32_t inTransferSize, uint32_t outTransferSize) = 0;
    virtual FT_STATUS setTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) = 0;
    virtual FT_STATUS purge(uint32_t mask) = 0;
    virtual FT_STATUS setEventNotification(uint32_t mask, std::shared_ptr<win32::Event> event) = 0;
    virtual FT_STATUS getQueueStatus(uint32_t& rxBytes) = 0;
    virtual FT_STATUS read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    virtual FT_STATUS write(const uint8_t* bytes, uint32_t count, uint32_t& bytesWritten) = 0;
    virtual FT_STATUS stopInTask() = 0;
    virtual FT_STATUS restartInTask() = 0;
    virtual FT_STATUS resetDevice() = 0;
    virtual FT_STATUS resetPort() = 0;
    virtual FT_STATUS cyclePort() = 0;
    virtual FT_STATUS close() = 0;
};

}  // namespace ftd2xx
