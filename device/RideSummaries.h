// The answer to CMD_GET_RIDE_SUMMARY: one record per stored ride, RIDE_SUMMARY_TYPE_ORVEK_GPS
// (20 bytes, start date and time in packed BCD, 8-byte distance) on a GPS unit or
// RIDE_SUMMARY_TYPE_ORVEK (16 bytes, plain start bytes, 4-byte distance) on a first-generation
// unit. "detailDataBlocks" is the ride's count of detail pages.
#pragma once

#include "platform/firebreath/variant.h"

#include <cstdint>

constexpr uint16_t RIDE_SUMMARY_SIZE_ORVEK_GPS = 20;
constexpr uint16_t RIDE_SUMMARY_SIZE_ORVEK = 16;

// {"result": list of one map per ride}; start fields int32_t. Only whole records within both the
// announced payload and frameLength (the header and payload bytes the frame check left, 6 + N)
// are decoded.
FB::VariantMap decodeRideSummariesOrvekGps(const uint8_t* frame, uint32_t frameLength);
// As above; start fields uint8_t as stored.
FB::VariantMap decodeRideSummariesOrvek(const uint8_t* frame, uint32_t frameLength);
