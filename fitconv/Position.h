// GPS positions: the head unit stores degrees x 10^7 as a signed 32-bit number; FIT wants
// semicircles (2^31 of them to 180 degrees).
#pragma once

#include <cstdint>

// The stored position that means "no position".
constexpr int32_t POSITION_NONE = static_cast<int32_t>(0x80000000u);

// v / 10^7 x (2^31 / 180) in double precision, cut toward zero. Semicircles are a 32-bit angle
// that wraps once around the circle, so a result beyond the signed 32-bit range is taken modulo
// 2^32: +180 degrees becomes -2^31, the same meridian as -180 degrees.
int32_t positionToSemicircles(int32_t degreesE7);
