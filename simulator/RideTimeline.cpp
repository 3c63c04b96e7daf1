/*
 * Derives the slot order and the ride and interval totals from a RideDescription. The description
 * is checked first. One walk over the samples then emits the time marks, then any interval marker,
 * then each sample, while a running clock, the distance and the current interval's totals advance.
 */
#include "simulator/RideTimeline.h"

#include <stdexcept>

namespace simulator {
namespace {

// Several marks may share one beforeSample, and a mark may equal the sample count to lie after the
// last sample. Interval starts must rise strictly; since previous starts at 0, a start of 0 fails,
// and with no samples every start fails.
void checkDescription(const RideDescription& ride) {
    const size_t count = ride.samples.size();
    uint32_t previous = 0;
    for (const TimeMark& mark : ride.timeMarks) {
        if (mark.beforeSample < previous || mark.beforeSample > count)
            throw std::invalid_argument("time marks must be in sample order and within the ride");
        previous = mark.beforeSample;
    }
    previous = 0;
    for (const uint32_t start : ride.intervalStarts) {
        if (start <= previous || start >= count)
            throw std::invalid_argument("interval starts must ascend, above 0 and below the sample count");
        previous = start;
    }
}

}  // namespace

RideTimeline buildRideTimeline(const RideDescription& ride) {
    checkDescription(ride);

    RideTimeline timeline{};
    timeline.intervals.resize(ride.intervalStarts.size() + 1);
    uint32_t clock = 0;          // seconds since the ride's start
    uint32_t intervalClock = 0;  // the clock where the current interval began
    size_t interval = 0;
    size_t nextMark = 0;
    uint64_t intervalStartDistance = 0;

    // This reads the clock when the next interval opens, so marks placed before that interval's
    // first sample still count toward the closing interval's elapsed time.
    const auto closeInterval = [&](uint64_t distanceNow) {
        RideTotals& totals = timeline.intervals[interval].totals;
        totals.totalTime = clock - intervalClock;
        totals.distance = distanceNow - intervalStartDistance;
    };

    uint64_t distance = 0;
    // This runs one past the last sample so that marks lying at the end get stored; the break then
    // skips the sample step.
    for (uint32_t i = 0; i <= ride.samples.size(); ++i) {
        for (; nextMark < ride.timeMarks.size() && ride.timeMarks[nextMark].beforeSample == i; ++nextMark) {
            // Elapsed times are differences of the clock; a clock set back would make them wrap.
            if (ride.timeMarks[nextMark].secondsFromStart < clock)
                throw std::invalid_argument("a time mark may not set the clock back");
            timeline.slots.push_back(RideSlot{SlotContent::TimeMark, static_cast<uint32_t>(nextMark)});
            clock = ride.timeMarks[nextMark].secondsFromStart;
        }
        if (i == ride.samples.size()) break;
        // Example with five samples, a start at 3 and no marks: at i = 3 the clock reads 3, so
        // interval 0 closes with total time 3 and interval 1 ends with 2. Markers carry the new
        // interval's index, so they start at 1.
        if (interval < ride.intervalStarts.size() && ride.intervalStarts[interval] == i) {
            closeInterval(distance);
            ++interval;
            intervalClock = clock;
            intervalStartDistance = distance;
            timeline.slots.push_back(RideSlot{SlotContent::IntervalMarker, static_cast<uint32_t>(interval)});
        }

        const RideSample& sample = ride.samples[i];
        timeline.slots.push_back(RideSlot{SlotContent::DataSample, i});
        ++clock;
        distance = sample.distance;
        IntervalTotals& current = timeline.intervals[interval];
        ++current.totals.rideTime;
        current.totals.work += sample.power.value_or(0);
        if (!current.startPosition && sample.position) current.startPosition = sample.position;
    }
    closeInterval(distance);

    timeline.totals.totalTime = clock;
    timeline.totals.rideTime = static_cast<uint32_t>(ride.samples.size());
    timeline.totals.distance = distance;
    for (const IntervalTotals& each : timeline.intervals) timeline.totals.work += each.totals.work;
    return timeline;
}

}  // namespace simulator
