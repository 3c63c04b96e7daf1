// What the FIT file must hold for a value of the ride image: the conversions of the ride image's
// units into the profile's, and the profile's scale and offset, worked out step by step as the
// ride image's description gives them. A value that does not fit its field reads as absent: the
// functions give -1 (ABSENT) for it.
#pragma once

#include <cmath>
#include <cstdint>

namespace testsupport {

// Tenths of a km/h: / 10 in single precision, / 3.6 in double, narrowed, x 1000 into uint16.
inline double storedSpeed(uint16_t tenthsKmh) {
    const float metresPerSecond = static_cast<float>(static_cast<float>(tenthsKmh) / 10.0f / 3.6);
    const double stored = std::trunc(static_cast<double>(metresPerSecond) * 1000.0);
    return stored < 65535.0 ? stored : -1;
}

// Metres: (value + 500) x 5 into uint16.
inline double storedAltitude(uint16_t metres) {
    const double stored = (metres + 500.0) * 5.0;
    return stored < 65535.0 ? stored : -1;
}

// Whole metres, narrowed to a float, x 100 into uint32.
inline double storedDistance(uint64_t wholeMetres) {
    const double stored = std::trunc(static_cast<double>(static_cast<float>(wholeMetres)) * 100.0);
    return stored < 4294967295.0 ? stored : -1;
}

}  // namespace testsupport
