/*
 * Maps driver constants onto libftdi's line properties and write time-out; an unrecognised value
 * falls back to a default instead of failing.
 */
#include "platform/ftd2xx/FtdiPortSettings.h"

#include "platform/ftd2xx/FtTypes.h"

namespace ftd2xx {
namespace {

constexpr int DEFAULT_WRITE_TIMEOUT_MS = 5000;

ftdi_parity_type ftdiParity(uint8_t parity) {
    switch (parity) {
    case FT_PARITY_ODD: return ODD;
    case FT_PARITY_EVEN: return EVEN;
    case FT_PARITY_MARK: return MARK;
    case FT_PARITY_SPACE: return SPACE;
    // Any value but the four named ones, FT_PARITY_NONE included, gives NONE.
    default: return NONE;
    }
}

}  // namespace

FtdiLineProperty ftdiLineProperty(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    return FtdiLineProperty{wordLength == FT_BITS_7 ? BITS_7 : BITS_8,
                            stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1, ftdiParity(parity)};
}

int usbWriteTimeoutMs(uint32_t writeTimeoutMs) {
    // Example: 0 and 0x80000000 both give 5000 ms, while 250 stays 250.
    return writeTimeoutMs == 0 || writeTimeoutMs > LIBFTDI_LARGEST_COUNT ? DEFAULT_WRITE_TIMEOUT_MS
                                                                         : static_cast<int>(writeTimeoutMs);
}

}  // namespace ftd2xx
