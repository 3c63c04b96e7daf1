// The two head-unit models the simulator plays. The value is the model code the unit sends as the
// first byte of its version answer.
#pragma once

#include <cstdint>

namespace simulator {

enum class HeadUnitModel : uint8_t {
    ORVEK_1 = 0x12,    // first generation
    ORVEK_GPS = 0x13,  // with GPS
};

}  // namespace simulator
