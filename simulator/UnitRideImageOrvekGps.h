// The GPS unit's ride image and ride-list record.
//
// Image, little endian, dates packed BCD:
//
//   0x02-0x07  start: second, minute, hour, day, month (1-12), two-digit year
//   0x08       interval count N (the table holds entries 0 to N)
//   0x48       work, 4 bytes         0x7C total time, 4    0x80 ride time, 4
//   0x94       distance, 8 bytes, thousandths of a metre
//   0xA0+32i   interval i: total time 4, ride time 4, work 4, start latitude 4, start longitude 4
//              (1e-7 degree, 0 for none), distance 8
//   0x1000+32i slot i, 128 to a page from page 1 on; a slot whose first byte is 0xFF is empty.
//              Kind in bits 0-1 of byte 0: 0 data sample, 1 time mark, 3 interval marker.
//
// Data sample: +1 cadence, +2 pedal smoothness, +4 heart rate (0xFF when none), +6 power
// (0xFFFF), +10 speed in tenths of a km/h (0xFFFF), +12 altitude (0x8000), +14 temperature in tenths
// of a degree, signed (0x8000), +16 latitude, +20 longitude (0x80000000), +24 distance, 8 bytes.
// Time mark: bytes 1-6 as the start. Interval marker: byte 1 the interval, bytes 4-7 its ride time.
//
// Ride-list record, 20 bytes: start in BCD (bytes 0-5, in the image's order), total time 4 bytes at
// 6, distance 8 bytes at 10, page count 2 bytes at 18.
#pragma once

#include "simulator/RideDescription.h"
#include "simulator/UnitRideImage.h"

namespace simulator {

constexpr size_t RIDE_LIST_RECORD_SIZE_GPS = 20;

// Throws std::invalid_argument for a ride the layout cannot hold (more than 123 intervals, or more
// pages than a 16-bit page number counts) and for a description buildRideTimeline refuses.
RideImage buildRideImageOrvekGps(const RideDescription& ride);

}  // namespace simulator
