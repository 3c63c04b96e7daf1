/*
 * Compares each polled status with the one before to decide which status events a poll raises.
 */
#include "platform/ftd2xx/ModemStatusWatch.h"

#include "platform/ftd2xx/FtTypes.h"

namespace ftd2xx {
namespace {

constexpr uint16_t MODEM_LINES = 0x00F0;
constexpr uint16_t LINE_ERRORS = 0x1E00;

}  // namespace

uint32_t ModemStatusWatch::poll(uint16_t status) {
    uint32_t events = 0;
    // Example: polls of 0x0010 then 0x0030 raise FT_EVENT_MODEM_STATUS on the second poll only.
    if (m_haveModem && (status & MODEM_LINES) != (m_lastModem & MODEM_LINES)) events |= FT_EVENT_MODEM_STATUS;
    if ((status & LINE_ERRORS) != 0) events |= FT_EVENT_LINE_STATUS;
    m_lastModem = status;
    m_haveModem = true;
    return events;
}

}  // namespace ftd2xx
