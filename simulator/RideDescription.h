// A ride as the simulated unit recorded it, before it is laid out as either model's ride image.
//
// The unit records one data sample per second of riding. Its clock runs on by one second per
// sample; a time mark sets the clock (the unit writes one where a ride starts and after a pause).
// The ride is cut into intervals (laps): the first starts with the ride, each further one at the
// sample that `intervalStarts` names.
#pragma once

#include "simulator/CalendarTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace simulator {

// Degrees times 10^7, signed: north and east positive.
struct GeoPosition {
    int32_t latitude;
    int32_t longitude;
};

// A value left empty is one the unit had no reading for (no sensor, no fix). The GPS unit stores
// its no-value mark there; the first-generation unit has no such mark and stores 0. Pedal
// smoothness and position exist on the GPS unit only.
struct RideSample {
    uint16_t speed = 0;     // tenths of a km/h
    uint32_t distance = 0;  // thousandths of a metre since the start of the ride
    std::optional<uint8_t> heartRate;
    std::optional<uint8_t> cadence;
    std::optional<uint16_t> power;           // watts
    std::optional<uint16_t> altitude;        // metres
    std::optional<int16_t> temperature;      // tenths of a degree Celsius
    std::optional<uint8_t> pedalSmoothness;  // percent
    std::optional<GeoPosition> position;
};

struct TimeMark {
    uint32_t beforeSample;      // the mark lies just before this sample (the sample count: at the end)
    uint32_t secondsFromStart;  // what the unit's clock reads there, counted from the ride's start
};

struct RideDescription {
    CalendarTime start;
    std::vector<RideSample> samples;
    std::vector<TimeMark> timeMarks;       // in the order of beforeSample
    std::vector<uint32_t> intervalStarts;  // ascending, each above 0 and below the sample count
};

}  // namespace simulator
