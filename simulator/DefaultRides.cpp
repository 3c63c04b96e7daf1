/*
 * Builds the sample rides a simulated head unit holds, identical on every run. Each ride k gets a
 * start time, a sample count, a stop at 55% of its samples, lap starts every 150 samples and one
 * synthetic sample per step. Only the GPS model's samples get a position and pedal smoothness.
 */
#include "simulator/DefaultRides.h"

#include <algorithm>
#include <cmath>

namespace simulator {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double METRES_PER_DEGREE = 111320.0;
constexpr uint32_t LAP_SAMPLES = 150;
constexpr uint32_t STOP_SECONDS = 52;
constexpr uint32_t SLOWING_SAMPLES = 8;
constexpr uint32_t STARTING_SAMPLES = 10;
constexpr uint32_t SAMPLES_WITHOUT_FIX = 4;

CalendarTime firstStart(HeadUnitModel model) {
    return model == HeadUnitModel::OrvekGps ? CalendarTime{2024, 5, 12, 7, 41, 9}
                                            : CalendarTime{2024, 4, 20, 17, 5, 38};
}

// How much of cruising speed the rider has at sample i, around the start and the stop.
double speedShare(uint32_t i, uint32_t stopAt) {
    // Ramps up over ten samples after the start and after the stop, and down over the eight
    // samples before the stop. With stopAt 132, sample 124 rides at 7/8, sample 131 at 0 and
    // sample 132 at 1/10.
    if (i < STARTING_SAMPLES) return (i + 1.0) / STARTING_SAMPLES;
    if (i < stopAt && stopAt - i <= SLOWING_SAMPLES) return (stopAt - i - 1.0) / SLOWING_SAMPLES;
    if (i >= stopAt && i - stopAt < STARTING_SAMPLES) return (i - stopAt + 1.0) / STARTING_SAMPLES;
    return 1.0;
}

RideDescription makeRide(HeadUnitModel model, size_t k) {
    const bool gps = model == HeadUnitModel::OrvekGps;
    RideDescription ride;
    // Two days, three hours and a few minutes apart, so that no two rides share a file name.
    ride.start = addSeconds(firstStart(model), static_cast<uint32_t>(k * (2 * 86400 + 3 * 3600 + 17 * 60 + 23)));

    // For k = 0, 1 and 2 this gives 240, 397 and 554 samples, stopping at 132, 218 and 304.
    const uint32_t count = static_cast<uint32_t>(240 + 120 * (k % 3) + 37 * k);
    const uint32_t stopAt = count * 11 / 20;
    ride.timeMarks = {TimeMark{0, 0}, TimeMark{stopAt, stopAt + STOP_SECONDS}};
    // Laps start at each multiple of 150 below the count: 150 for 240 samples, and 150 and 300 for
    // 397.
    for (uint32_t start = LAP_SAMPLES; start < count; start += LAP_SAMPLES) ride.intervalStarts.push_back(start);

    double distanceMm = 0.0;
    double latitude = 48.13721 + 0.01 * static_cast<double>(k);
    double longitude = 11.57562 - 0.013 * static_cast<double>(k);
    for (uint32_t i = 0; i < count; ++i) {
        const double t = i;
        const double cruise = 27.0 + 4.5 * std::sin(t / 45.0 + k) + 1.6 * std::sin(t / 7.3);
        const double kmh = std::max(0.0, cruise * speedShare(i, stopAt));
        // Distance grows as if each sample spans one second (kmh/3.6 metres), kept in millimetres
        // and rounded only when stored.
        const double metres = kmh / 3.6;
        distanceMm += metres * 1000.0;

        RideSample sample;
        // Speed is stored in tenths of the kmh value, so 27.34 becomes 273.
        sample.speed = static_cast<uint16_t>(std::lround(kmh * 10.0));
        sample.distance = static_cast<uint32_t>(std::llround(distanceMm));
        const bool pedalling = kmh > 6.0;
        // Heart rate climbs towards a steady effort and drops a little while stopped.
        const double effort = 1.0 - std::exp(-t / 90.0);
        const double heartRate = 98.0 + 57.0 * effort + 6.0 * std::sin(t / 30.0) - (pedalling ? 0.0 : 12.0);
        sample.heartRate = static_cast<uint8_t>(std::lround(heartRate));
        sample.cadence = static_cast<uint8_t>(pedalling ? std::lround(84.0 + 6.0 * std::sin(t / 20.0 + k)) : 0);
        // Power and cadence are 0 whenever the speed is 6 kmh or below.
        sample.power = static_cast<uint16_t>(pedalling ? std::lround(55.0 + 5.6 * kmh + 24.0 * std::sin(t / 11.0)) : 0);
        const double altitude = 412.0 + 18.0 * std::sin(distanceMm / 1.5e6 + k);
        sample.altitude = static_cast<uint16_t>(std::lround(altitude));
        sample.temperature = static_cast<int16_t>(std::lround(185.0 + 15.0 * k + t / 25.0));

        if (gps) {
            sample.pedalSmoothness = static_cast<uint8_t>(pedalling ? std::lround(19.0 + 4.0 * std::sin(t / 17.0)) : 0);
            const double heading = 0.6 + t / 400.0 + 0.9 * static_cast<double>(k);
            latitude += metres * std::cos(heading) / METRES_PER_DEGREE;
            // An eastward metre spans more longitude the further it is from the equator, hence the
            // division by the cosine of the latitude.
            longitude += metres * std::sin(heading) / (METRES_PER_DEGREE * std::cos(latitude * PI / 180.0));
            // The first four samples get no position, as before a fix.
            if (i >= SAMPLES_WITHOUT_FIX)
                sample.position = GeoPosition{static_cast<int32_t>(std::lround(latitude * 1e7)),
                                              static_cast<int32_t>(std::lround(longitude * 1e7))};
            // The chest strap loses contact for a moment on the second ride.
            if (k % 3 == 1 && i >= 60 && i < 63) sample.heartRate.reset();
        }
        ride.samples.push_back(sample);
    }
    return ride;
}

}  // namespace

std::vector<RideDescription> defaultRides(HeadUnitModel model, size_t count) {
    std::vector<RideDescription> rides;
    for (size_t k = 0; k < count; ++k) rides.push_back(makeRide(model, k));
    return rides;
}

}  // namespace simulator
