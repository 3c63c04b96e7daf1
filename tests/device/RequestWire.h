// A request as the tests compare it with what a port was handed or a unit read.
#pragma once

#include "device/CommandFrame.h"

#include <cstdint>
#include <vector>

// The bytes of a request as they go on the wire: the frame's first `length` bytes.
inline std::vector<uint8_t> wireOf(const CommandFrame& frame) {
    return std::vector<uint8_t>(frame.bytes.begin(), frame.bytes.begin() + frame.length);
}
