#pragma once

// The driver's port settings as libftdi takes them.

#include <ftdi.h>

#include <cstdint>

namespace ftd2xx {

// libftdi takes lengths and time-outs as int: larger driver values cannot be handed on.
constexpr uint32_t LIBFTDI_LARGEST_COUNT = 0x7FFFFFFFu;

struct FtdiLineProperty {
    ftdi_bits_type bits;
    ftdi_stopbits_type stopBits;
    ftdi_parity_type parity;
};

// The data characteristics of FT_SetDataCharacteristics, which has already refused any word
// length but 7 or 8, stop bits but 1 or 2 and parity beyond space.
FtdiLineProperty ftdiLineProperty(uint8_t wordLength, uint8_t stopBits, uint8_t parity);

// The USB write time-out for the driver's write time-out. libusb waits without end on 0 and
// cannot take what libftdi cannot, while a write must never hang the caller: both get a
// default instead.
int usbWriteTimeoutMs(uint32_t writeTimeoutMs);

}  // namespace ftd2xx
