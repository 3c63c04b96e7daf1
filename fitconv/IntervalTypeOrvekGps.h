// INTERVAL_TYPE_ORVEK_GPS: one interval of a GPS ride, decoded from its interval entry and turned
// into one lap message.
#pragma once

#include <cstdint>

struct INTERVAL_TYPE_ORVEK_GPS {
    float totalTime;            // elapsed time, seconds
    float rideTime;             // timer (riding) time, seconds
    uint32_t work;              // written unchanged to the lap's total work
    int32_t startPositionLat;   // degrees x 10^7, or POSITION_NONE
    int32_t startPositionLong;  // degrees x 10^7, or POSITION_NONE
    uint32_t distance;          // whole metres
    bool written;               // its lap message has been built
};
