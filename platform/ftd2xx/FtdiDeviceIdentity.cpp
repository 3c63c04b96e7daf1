/*
 * Pure functions that turn the numbers from a found device's USB descriptors and its bus position
 * into the fields of its listing; none of them keeps state.
 */
#include "platform/ftd2xx/FtdiDeviceIdentity.h"

#include "platform/ftd2xx/FtTypes.h"

namespace ftd2xx {

uint32_t ftdiChipType(uint16_t release) {
    switch (release) {
    case 0x0200: return FT_DEVICE_AM;
    case 0x0400: return FT_DEVICE_BM;
    case 0x0500: return FT_DEVICE_2232C;
    case 0x0600: return FT_DEVICE_232R;
    case 0x0700: return FT_DEVICE_2232H;
    case 0x0800: return FT_DEVICE_4232H;
    case 0x0900: return FT_DEVICE_232H;
    case 0x1000: return FT_DEVICE_X_SERIES;
    // Only exact matches count: a release such as 0x0601 gives FT_DEVICE_UNKNOWN.
    default: return FT_DEVICE_UNKNOWN;
    }
}

uint32_t ftdiChipSpeedFlags(uint32_t chipType) {
    // Only these three generations get the flag; any other, FT_DEVICE_UNKNOWN included, gets 0.
    const bool highSpeed = chipType == FT_DEVICE_2232H || chipType == FT_DEVICE_4232H || chipType == FT_DEVICE_232H;
    return highSpeed ? FT_FLAGS_HISPEED : 0;
}

// Example: vendor 0x0403 and product 0x6001 give 0x04036001.
uint32_t usbDeviceId(uint16_t vendor, uint16_t product) { return (uint32_t(vendor) << 16) | product; }

std::string usbDeviceKey(uint8_t bus, uint8_t address) {
    return "usb:" + std::to_string(bus) + ":" + std::to_string(address);
}

// Example: bus 1 and address 5 give 0x0105 (261), and usbDeviceKey gives "usb:1:5" for them.
uint32_t usbLocationId(uint8_t bus, uint8_t address) { return (uint32_t(bus) << 8) | address; }

}  // namespace ftd2xx
