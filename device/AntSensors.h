// The answer to CMD_GET_ANT_INFO: the paired sensors, a plain run of ANT_SENSOR_TYPE_ORVEK_GPS
// records (28 bytes) on a GPS unit or ANT_SENSOR_TYPE_ORVEK records (13 bytes) on a
// first-generation unit.
#pragma once

#include "platform/firebreath/variant.h"

#include <cstdint>

constexpr uint16_t ANT_SENSOR_SIZE_ORVEK_GPS = 28;
constexpr uint16_t ANT_SENSOR_SIZE_ORVEK = 13;

// {"result": list of one map per sensor}. Only whole records within both the announced payload
// and frameLength (the header and payload bytes the frame check left, 6 + N) are decoded.
FB::VariantMap decodeAntSensorsOrvekGps(const uint8_t* frame, uint32_t frameLength);
// As above; "zeroOffset" is an int64_t from 0 to 65535.
FB::VariantMap decodeAntSensorsOrvek(const uint8_t* frame, uint32_t frameLength);
