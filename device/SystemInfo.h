// The answer to CMD_GET_SYSTEM_INFO: SYSTEM_INFO_TYPE_ORVEK_GPS on a GPS unit,
// SYSTEM_INFO_TYPE_ORVEK on a first-generation unit. The first SYSTEM_INFO_HEADER_SIZE payload
// bytes are also the header that a ride download keeps for its file.
#pragma once

#include "platform/firebreath/variant.h"

#include <optional>

#include <cstdint>

constexpr uint32_t SYSTEM_INFO_HEADER_SIZE = 92;

// Payload offsets that the ride header is read at too.
constexpr uint16_t SYSTEM_INFO_SERIAL_NUMBER_WIDTH = 4;
constexpr uint16_t SYSTEM_INFO_ORVEK_SERIAL_NUMBER_OFFSET = 0;
constexpr uint16_t SYSTEM_INFO_ORVEK_GPS_SERIAL_NUMBER_OFFSET = 20;
constexpr uint16_t SYSTEM_INFO_ORVEK_GPS_UTC_OFFSET_BYTE = 26;  // the head unit's UTC-offset setting

// {"result": map of the 17 settings, "flag" a map of eight booleans}; none when the payload is
// short. frameLength: the header and payload bytes the frame check left (6 + N).
std::optional<FB::VariantMap> decodeSystemInfoOrvekGps(const uint8_t* frame, uint32_t frameLength);

// {"result": {"serialNumber", "softwareVersion", "deviceName", "flag" (four booleans)}}; none when
// the payload is short. frameLength as above.
std::optional<FB::VariantMap> decodeSystemInfoOrvek(const uint8_t* frame, uint32_t frameLength);
