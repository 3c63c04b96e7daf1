#pragma once

// One open device, whichever backend serves it. The driver calls have checked their arguments
// before they get here. A port stays callable after close() (another thread may still hold it
// from before the handle was closed) and then answers FT_INVALID_HANDLE.
//
// Threads and locks. Every method may be called on any thread, and two threads may call at the
// same time: a port guards itself with short-lived locks of its own and never calls back into its
// caller. In the plugin the callers are the browser's main thread ("main": the page's calls) and
// the link's reader threads ("reader"); every call on a handle the plugin holds is made under the
// link's one lock (RequestLink::callDriver, closePort and the link's own calls), so whatever
// blocks here holds that lock and delays the page's next call. The one call without it is the
// device list's close of a handle nobody holds. "Blocks" means it waits on the bus, the device or
// another thread; the simulated backend never waits on a bus, so there only read can block.
//
// | method                 | called on, in the plugin                   | blocks                        |
// |------------------------|--------------------------------------------|-------------------------------|
// | deviceKey              | any (the driver's own bookkeeping)         | no                            |
// | setBaudRate            | main: connect                              | one control transfer          |
// | setDataCharacteristics | main: connect                              | one control transfer          |
// | setUsbParameters       | main: connect                              | no                            |
// | setTimeouts            | main: connect                              | no                            |
// | purge                  | main: connect, stop, hard reset; reader:   | one control transfer per      |
// |                        | the flush after an error                   | direction                     |
// | setEventNotification   | the thread that writes the request         | no; sets the event at once    |
// |                        |                                            | when bytes wait already       |
// | getQueueStatus         | reader                                     | no                            |
// | read                   | reader                                     | for missing bytes, up to the  |
// |                        |                                            | read timeout (clock ms); the  |
// |                        |                                            | link asks for what the count  |
// |                        |                                            | said, so it never waits there |
// | write                  | main: a page call's request; reader:       | until the chip has the bytes  |
// |                        | resends and next requests                  | or the write timeout          |
// | stopInTask             | main or reader: the flush of a stop        | no                            |
// | restartInTask          | main or reader: the flush of a stop        | no                            |
// | resetDevice            | the flush (main or reader), hard reset     | one control transfer          |
// | resetPort              | main: hard reset                           | a port reset on the bus       |
// | cyclePort              | main: hard reset                           | as resetPort                  |
// | close                  | main: close, connect, hard reset, shutdown,| joins the receive thread: at  |
// |                        | the device list                            | most one bus read             |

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
