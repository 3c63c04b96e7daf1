// The order in which a ride's slots are stored and the totals the unit keeps for the ride and for
// each interval, worked out once from a RideDescription for both models' ride images.
//
// Slots are stored in the order they happened: at each sample, first the time marks that lie before
// it, then the marker of an interval that starts there, then the sample itself. The clock starts at
// the ride's start, a data sample moves it one second on and a time mark sets it, so an interval's
// elapsed time includes the pauses inside it while its riding time counts its samples only.
#pragma once

#include "simulator/RideDescription.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace simulator {

enum class SlotContent : uint8_t { DataSample, TimeMark, IntervalMarker };

struct RideSlot {
    SlotContent kind;
    uint32_t index;  // into the samples, the time marks or the intervals
};

struct RideTotals {
    uint32_t totalTime;  // seconds, pauses included
    uint32_t rideTime;   // seconds of riding: one per data sample
    uint64_t distance;   // thousandths of a metre
    uint32_t work;       // joules: the sum of one second of each sample's power
};

struct IntervalTotals {
    RideTotals totals;
    // The first position recorded in the interval: the GPS unit stores it as the lap's start.
    std::optional<GeoPosition> startPosition;
};

struct RideTimeline {
    std::vector<RideSlot> slots;
    std::vector<IntervalTotals> intervals;  // at least one: the ride is its first interval
    RideTotals totals;
};

// Throws std::invalid_argument for time marks out of order, beyond the samples or setting the clock
// back, and for interval starts that are not ascending, are 0, or lie at or beyond the sample count.
RideTimeline buildRideTimeline(const RideDescription& ride);

}  // namespace simulator
