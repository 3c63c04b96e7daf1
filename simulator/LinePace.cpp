/*
 * Builds the unit's answer pace from the serial line's byte rate and a fixed thinking time.
 */
#include "simulator/LinePace.h"

#include <cmath>
#include <stdexcept>

namespace simulator {
namespace {

constexpr double THINKING_TIME_MS = 12.0;

}  // namespace

LinePace serialLinePace() { return LinePace{SERIAL_LINE_BYTES_PER_MS, THINKING_TIME_MS}; }

LinePace fasterPace(double factor) {
    if (!std::isfinite(factor) || factor < 1.0)
        throw std::invalid_argument("a faster pace needs a finite factor of at least 1");
    // Factor 2 gives 11.52 bytes a ms and 6 ms of thinking.
    return LinePace{SERIAL_LINE_BYTES_PER_MS * factor, THINKING_TIME_MS / factor};
}

LinePace immediatePace() { return LinePace{0.0, 0.0}; }

}  // namespace simulator
