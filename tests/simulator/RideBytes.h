// Reading fields out of ride images and records in tests, and a small ride to lay out.
#pragma once

#include "simulator/RideDescription.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint64_t fieldAt(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes.at(offset + i)) << (8 * i);
    return value;
}

inline std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Five samples in two intervals (the second from sample 2 on), a time mark at the start and one
// before sample 3 that moves the clock across midnight into a leap day. Sample 1 has no readings
// but speed and distance.
inline simulator::RideDescription smallRide() {
    using namespace simulator;
    RideDescription ride;
    ride.start = CalendarTime{2024, 2, 28, 23, 59, 58};
    RideSample first;
    first.speed = 250;
    first.distance = 6944;
    first.heartRate = 120;
    first.cadence = 85;
    first.power = 180;
    first.altitude = 410;
    first.temperature = -25;
    first.pedalSmoothness = 20;
    first.position = GeoPosition{481372100, 115756200};
    RideSample bare;
    bare.speed = 300;
    bare.distance = 15277;
    RideSample third = first;
    third.speed = 0x0110;
    third.distance = 20000;
    third.power = 0x1010;
    third.position = GeoPosition{-335000000, -705000000};
    RideSample fourth = first;
    fourth.distance = 26000;
    fourth.power = 200;
    RideSample fifth = fourth;
    fifth.distance = 33500;
    fifth.power = 210;
    ride.samples = {first, bare, third, fourth, fifth};
    ride.timeMarks = {TimeMark{0, 0}, TimeMark{3, 100}};
    ride.intervalStarts = {2};
    return ride;
}
