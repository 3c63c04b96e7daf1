#include "LinePace.h"

#include <cmath>
#include <stdexcept>

namespace simulator {
namespace {

constexpr double THINKING_TIME_MS = 12.0;

}  // namespace

LINE_PACE serialLinePace()
{
    return LINE_PACE{SERIAL_LINE_BYTES_PER_MS, THINKING_TIME_MS};
}

LINE_PACE fasterPace(double factor)
{
    if (!std::isfinite(factor) || factor < 1.0)
        throw std::invalid_argument("a faster pace needs a finite factor of at least 1");
    return LINE_PACE{SERIAL_LINE_BYTES_PER_MS * factor, THINKING_TIME_MS / factor};
}

LINE_PACE immediatePace()
{
    return LINE_PACE{0.0, 0.0};
}

}  // namespace simulator
