// A few short rides for a unit that is given none: a handful of minutes each, one sample a
// second, with laps, a stop at a traffic light (a time mark that moves the clock on), sensor
// readings that rise and fall as on a real ride and, on the GPS unit, a track of positions (the
// first seconds of a ride have no fix yet). The same count always gives the same rides.
#pragma once

#include "simulator/HeadUnitModel.h"
#include "simulator/RideDescription.h"

#include <cstddef>
#include <vector>

namespace simulator {

constexpr size_t DEFAULT_RIDE_COUNT = 3;

std::vector<RideDescription> defaultRides(HeadUnitModel model, size_t count = DEFAULT_RIDE_COUNT);

}  // namespace simulator
