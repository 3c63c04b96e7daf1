#include "fitconv/Position.h"

#include <cmath>

int32_t positionToSemicircles(int32_t degreesE7) {
    const double semicircles = std::trunc(degreesE7 / 1e7 * (2147483648.0 / 180.0));
    // |degreesE7| <= 2^31 keeps |semicircles| well inside the int64_t range.
    const auto wide = static_cast<int64_t>(semicircles);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}
