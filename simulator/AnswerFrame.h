// The frames the head unit answers with.
//
// Offsets before stuffing:
//
//   offset  size  content
//   0       1     0x10
//   1       1     0x02
//   2       1     command byte (the unit repeats the command it answers)
//   3       1     attribute byte (the unit repeats the request's)
//   4       2     payload length N, little endian, counting payload bytes before stuffing
//   6       N     payload
//   6+N     1     sum: 8-bit sum of bytes 2 to 5+N, each counted once, before stuffing
//
// On the wire every 0x10 after the first two bytes is sent twice, the sum byte included (a request
// never doubles its sum; an answer always does). A free-space answer with the payload 10 00 40 00:
//
//   10 02 02 20 04 00 10 10 00 40 00 76
//
// and an answer whose sum is 0x10 (payload EF): 10 02 00 20 01 00 EF 10 10.
#pragma once

#include <cstdint>
#include <vector>

namespace simulator {

// The whole frame as it goes on the wire. Throws std::length_error for a payload above 65535 bytes.
std::vector<uint8_t> buildAnswerFrame(uint8_t command, uint8_t attribute, const std::vector<uint8_t>& payload);

// The same frame with a sum that is off by one, stuffed like a good one: what a line fault that
// flipped a bit leaves behind. The host's frame check must turn it away.
std::vector<uint8_t> buildDamagedAnswerFrame(uint8_t command, uint8_t attribute, const std::vector<uint8_t>& payload);

}  // namespace simulator
