#pragma once

// What a found FTDI device is listed as, from the numbers its USB descriptors and its place on
// the bus give.

#include <cstdint>
#include <string>

namespace ftd2xx {

// The chip generation (FT_DEVICE_*) from the device release number, as the chip maker numbers
// them; FT_DEVICE_UNKNOWN for any other.
uint32_t ftdiChipType(uint16_t release);

// FT_FLAGS_HISPEED for the generations that run at USB high speed, else 0.
uint32_t ftdiChipSpeedFlags(uint32_t chipType);

// The ID of the listing: vendor id above product id.
uint32_t usbDeviceId(uint16_t vendor, uint16_t product);

// The key a device is opened by again: unique on the bus while the device stays plugged in.
std::string usbDeviceKey(uint8_t bus, uint8_t address);

// The location id of the listing: bus number above the device address.
uint32_t usbLocationId(uint8_t bus, uint8_t address);

}  // namespace ftd2xx
