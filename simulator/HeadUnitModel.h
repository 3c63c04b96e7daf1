// The two head-unit models the simulator plays. The value is the model code the unit sends as the
// first byte of its version answer.
#pragma once

#include <cstdint>

namespace simulator {

enum class HeadUnitModel : uint8_t {
    Orvek1 = 0x12,    // first generation
    OrvekGps = 0x13,  // with GPS
};

}  // namespace simulator
