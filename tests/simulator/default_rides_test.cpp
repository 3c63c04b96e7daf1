/*
 * Checks that the built-in rides of each model look like recordings: the count, a few minutes of
 * samples, laps, a pause that moves the clock on, readings in plausible ranges and distance that
 * grows with speed. It also checks for GPS fixes only on the GPS model, spaced by the distance
 * ridden, distinct start times, and an image that builds. A second test checks that a given count
 * gives the same rides each time.
 */
#include "simulator/DefaultRides.h"
#include "simulator/RideTimeline.h"
#include "simulator/UnitRideImageOrvek.h"
#include "simulator/UnitRideImageOrvekGps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using namespace simulator;

class DefaultRidesTest : public ::testing::TestWithParam<HeadUnitModel> {};

TEST_P(DefaultRidesTest, RidesLookLikeRealOnes) {
    const HeadUnitModel model = GetParam();
    const bool gps = model == HeadUnitModel::OrvekGps;
    const std::vector<RideDescription> rides = defaultRides(model);
    ASSERT_EQ(DEFAULT_RIDE_COUNT, rides.size());

    // Start times as text; a set smaller than the ride list at the end means two rides share a
    // start.
    std::set<std::string> starts;
    for (const RideDescription& ride : rides) {
        starts.insert(std::to_string(ride.start.year) + "-" + std::to_string(ride.start.month) + "-" +
                      std::to_string(ride.start.day) + " " + std::to_string(ride.start.hour) + ":" +
                      std::to_string(ride.start.minute) + ":" + std::to_string(ride.start.second));
        EXPECT_GE(ride.samples.size(), 240u) << "a few minutes at one sample a second";
        EXPECT_FALSE(ride.intervalStarts.empty()) << "laps";

        const RideTimeline timeline = buildRideTimeline(ride);
        EXPECT_GT(timeline.totals.totalTime, timeline.totals.rideTime) << "a stop that moves the clock on";
        EXPECT_GT(timeline.totals.distance, 1000000u) << "more than a kilometre";

        uint32_t lastDistance = 0;
        size_t positions = 0;
        for (const RideSample& s : ride.samples) {
            EXPECT_LE(s.speed, 600) << "below 60 km/h";
            EXPECT_GE(s.distance, lastDistance);
            // The distance grows by what the speed covers in a second, give or take rounding.
            EXPECT_NEAR(s.speed * 100000.0 / 3600.0, s.distance - lastDistance, 30.0);
            lastDistance = s.distance;
            if (s.heartRate) {
                EXPECT_TRUE(*s.heartRate >= 60 && *s.heartRate <= 200);
            }
            EXPECT_LE(s.cadence.value_or(0), 120);
            EXPECT_LE(s.power.value_or(0), 600);
            EXPECT_TRUE(s.temperature && *s.temperature > -100 && *s.temperature < 400);
            EXPECT_TRUE(s.altitude && *s.altitude > 300 && *s.altitude < 500);
            positions += s.position ? 1 : 0;
        }
        if (gps) {
            EXPECT_FALSE(ride.samples.front().position) << "no fix yet at the start";
            // Integer division: with 300 samples, more than 270 must have a fix.
            EXPECT_GT(positions, ride.samples.size() * 9 / 10);
            for (size_t i = 1; i < ride.samples.size(); ++i) {
                const auto& a = ride.samples[i - 1].position;
                const auto& b = ride.samples[i].position;
                if (!a || !b) continue;
                // Metres between fixes one second apart match the distance ridden.
                const double north = (b->latitude - a->latitude) * 1e-7 * 111320.0;
                const double east =
                    (b->longitude - a->longitude) * 1e-7 * 111320.0 * std::cos(a->latitude * 1e-7 * M_PI / 180.0);
                const double ridden = (ride.samples[i].distance - ride.samples[i - 1].distance) / 1000.0;
                EXPECT_NEAR(ridden, std::hypot(north, east), 0.1);
            }
        } else {
            EXPECT_EQ(0u, positions);
        }
        EXPECT_NO_THROW(gps ? buildRideImageOrvekGps(ride) : buildRideImageOrvek(ride));
    }
    EXPECT_EQ(rides.size(), starts.size()) << "rides with one start share a file name";
}

INSTANTIATE_TEST_SUITE_P(Models, DefaultRidesTest, ::testing::Values(HeadUnitModel::OrvekGps, HeadUnitModel::Orvek1),
                         [](const ::testing::TestParamInfo<HeadUnitModel>& info) {
                             return info.param == HeadUnitModel::OrvekGps ? std::string("Gps") : std::string("Orvek1");
                         });

// Two lists of five must lay out byte for byte alike, and ride 1 must be the same whether five
// rides or the default number are made.
TEST(DefaultRides, SameCountGivesTheSameRides) {
    const std::vector<RideDescription> a = defaultRides(HeadUnitModel::OrvekGps, 5);
    const std::vector<RideDescription> b = defaultRides(HeadUnitModel::OrvekGps, 5);
    ASSERT_EQ(5u, a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(buildRideImageOrvekGps(a[i]).bytes, buildRideImageOrvekGps(b[i]).bytes);
    EXPECT_EQ(buildRideImageOrvekGps(a[1]).bytes,
              buildRideImageOrvekGps(defaultRides(HeadUnitModel::OrvekGps)[1]).bytes);
}

}  // namespace
