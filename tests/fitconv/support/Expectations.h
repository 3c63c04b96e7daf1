// Comparisons of the checker's decoded messages with the values a test placed in a ride image.
#pragma once

#include "tests/platform/fit/support/FitCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace testsupport {

constexpr double ABSENT = -1;  // for stored values, which are never negative where it is used
constexpr double NO_POSITION = std::numeric_limits<double>::quiet_NaN();

// The field holds `value`, or is absent for ABSENT.
inline void expectStored(const JsonValue& message, const char* field, double value) {
    if (value == ABSENT)
        EXPECT_TRUE(message[field].isNull()) << field;
    else
        EXPECT_EQ(message[field].number(), value) << field;
}

// A position holds `value` (negative ones too), or is absent for NO_POSITION.
inline void expectPosition(const JsonValue& message, const char* field, double value) {
    if (std::isnan(value))
        EXPECT_TRUE(message[field].isNull()) << field;
    else
        EXPECT_EQ(message[field].number(), value) << field;
}

// A lap as stored: FIT times, semicircles, and the scaled totals.
struct ExpectedLap {
    uint32_t timestamp;
    double elapsed, timer, distance, work;
    double latitude = NO_POSITION;
    double longitude = NO_POSITION;
};

inline void expectLaps(const FitCheckReport& report, const std::vector<ExpectedLap>& laps) {
    ASSERT_EQ(report.count("lap"), laps.size());
    for (size_t i = 0; i < laps.size(); ++i) {
        SCOPED_TRACE("lap " + std::to_string(i));
        const JsonValue& lap = report.raw("lap", i);
        EXPECT_EQ(lap["timestamp"].number(), laps[i].timestamp);
        EXPECT_EQ(lap["startTime"].number(), laps[i].timestamp);
        expectPosition(lap, "startPositionLat", laps[i].latitude);
        expectPosition(lap, "startPositionLong", laps[i].longitude);
        expectStored(lap, "totalElapsedTime", laps[i].elapsed);
        expectStored(lap, "totalTimerTime", laps[i].timer);
        expectStored(lap, "totalDistance", laps[i].distance);
        expectStored(lap, "totalWork", laps[i].work);
    }
}

}  // namespace testsupport
