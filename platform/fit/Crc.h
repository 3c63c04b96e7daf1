// The FIT file check: a 16-bit CRC with the reflected polynomial 0xA001 and start value 0, worked one
// nibble at a time. The file header carries it over its first 12 bytes; the two bytes after the data
// carry it over the header and all data. "123456789" gives 0xBB3D.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fit {

uint16_t updateCrc16(uint16_t crc, uint8_t byte);
uint16_t computeCrc16(const uint8_t* bytes, size_t count, uint16_t crc = 0);

}  // namespace fit
