#pragma once

// Turns the chip's polled modem and line status into the driver's status events. The modem
// lines (CTS, DSR, RI, DCD) sit in the low byte of the status, the line errors (overrun,
// parity, framing, break) in the high byte. A change of the modem lines calls for
// FT_EVENT_MODEM_STATUS, the first poll only setting the lines to compare with; a line error
// calls for FT_EVENT_LINE_STATUS on every poll that reports it, as the chip reports it anew.

#include <cstdint>

namespace ftd2xx {

class ModemStatusWatch {
public:
    // The FT_EVENT_* bits this poll's status calls for, 0 for none.
    uint32_t poll(uint16_t status);

private:
    uint16_t m_lastModem = 0;
    bool m_haveModem = false;
};

}  // namespace ftd2xx
