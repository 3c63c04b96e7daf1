// The frame format shared by requests and answers of the head unit's serial protocol.
//
// Offsets before stuffing:
//
//   offset  size  content
//   0       1     FRAME_DLE 0x10
//   1       1     FRAME_STX 0x02
//   2       1     command byte
//   3       1     attribute byte (FRAME_REQUEST_ATTRIBUTE 0x20 in requests)
//   4       2     payload length N, little endian, counting payload bytes before stuffing
//   6       N     payload
//   6+N     1     sum
//
// The sum is the 8-bit sum of bytes 2 to 5+N (command, attribute, both length bytes, payload),
// each counted once, before stuffing. Every multi-byte value is little endian. On the wire a 0x10
// after the first two bytes is sent twice; requests and answers differ only in whether the sum
// byte takes part in that (see CommandFrame.h and FrameCheck.h).
#pragma once

#include <cstdint>

constexpr uint8_t FRAME_DLE = 0x10;
constexpr uint8_t FRAME_STX = 0x02;
constexpr uint8_t FRAME_REQUEST_ATTRIBUTE = 0x20;

constexpr uint32_t FRAME_COMMAND_OFFSET = 2;
constexpr uint32_t FRAME_ATTRIBUTE_OFFSET = 3;
constexpr uint32_t FRAME_LENGTH_OFFSET = 4;
constexpr uint32_t FRAME_PAYLOAD_OFFSET = 6;

// Start bytes, command, attribute and length: what precedes the payload once un-stuffed.
constexpr uint32_t FRAME_HEADER_SIZE = FRAME_PAYLOAD_OFFSET;
// The shortest frame there is: a header, no payload and the sum.
constexpr uint32_t MIN_FRAME_LENGTH = FRAME_HEADER_SIZE + 1;
