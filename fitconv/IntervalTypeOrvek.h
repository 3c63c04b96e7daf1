// INTERVAL_TYPE_ORVEK: one interval of a first-generation ride, decoded from its interval entry
// and turned into one lap message.
#pragma once

#include <cstdint>

struct INTERVAL_TYPE_ORVEK {
    float totalTime;    // elapsed time, seconds
    float rideTime;     // timer (riding) time, seconds
    uint32_t work;      // written unchanged to the lap's total work
    uint32_t distance;  // whole metres
    bool written;       // its lap message has been built
};
