// VERSION_INFO_TYPE: the answer to CMD_GET_VERSION on both models. Its first byte also tells the
// models apart when a device is connected.
#pragma once

#include "platform/firebreath/variant.h"

#include <optional>

#include <cstdint>

// Payload offsets. Each of the second and third version texts is made of two numbers, the byte at
// the higher offset first.
constexpr uint16_t VERSION_INFO_MODEL_OFFSET = 0;  // 0x12 first generation, 0x13 GPS
constexpr uint16_t VERSION_INFO_SECOND_LAST_OFFSET = 1;
constexpr uint16_t VERSION_INFO_SECOND_FIRST_OFFSET = 2;
constexpr uint16_t VERSION_INFO_THIRD_LAST_OFFSET = 3;
constexpr uint16_t VERSION_INFO_THIRD_FIRST_OFFSET = 4;
constexpr uint16_t VERSION_INFO_SIZE = 5;

// {"result": [model, second, third]}, three texts of decimal numbers joined without separator
// (bytes 13 0C 02 FF 00 give "19", "212", "0255"); none when the payload is short.
// frameLength: the header and payload bytes the frame check left (6 + N).
std::optional<FB::VariantMap> decodeFirmwareVersion(const uint8_t* frame, uint32_t frameLength);
