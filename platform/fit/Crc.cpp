/*
 * Runs bytes through the FIT CRC-16 using a 16-entry table, one nibble at a time. computeCrc16
 * chains updateCrc16 over a buffer and can continue from an earlier result.
 */
#include "platform/fit/Crc.h"

namespace fit {

namespace {
constexpr uint16_t CRC_TABLE[16] = {
    0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
    0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400,
};
}  // namespace

// Each byte takes two table steps, the low nibble first and then the high nibble.
uint16_t updateCrc16(uint16_t crc, uint8_t byte) {
    uint16_t tmp = CRC_TABLE[crc & 0xF];
    crc = static_cast<uint16_t>((crc >> 4) & 0x0FFF);
    crc = static_cast<uint16_t>(crc ^ tmp ^ CRC_TABLE[byte & 0xF]);
    tmp = CRC_TABLE[crc & 0xF];
    crc = static_cast<uint16_t>((crc >> 4) & 0x0FFF);
    crc = static_cast<uint16_t>(crc ^ tmp ^ CRC_TABLE[(byte >> 4) & 0xF]);
    return crc;
}

// The crc parameter lets a caller feed data in pieces and still get the same result as one pass.
uint16_t computeCrc16(const uint8_t* bytes, size_t count, uint16_t crc) {
    for (size_t i = 0; i < count; ++i) crc = updateCrc16(crc, bytes[i]);
    return crc;
}

}  // namespace fit
