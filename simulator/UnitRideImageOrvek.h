// The first-generation unit's ride image and ride-list record.
//
// Image, little endian, dates as plain bytes:
//
//   0x02-0x07   start: second, minute, hour, day, month (1-12), two-digit year
//   0x0C        interval count N (the table holds entries 1 to N + 1)
//   0x40        totals: total time 4, ride time 4, distance 4 (thousandths of a metre), work 4,
//               slot count 4 (at 0x50)
//   0x40 + 84k + 4*floor(k/3)     interval entry k, 84 bytes: total time, ride time, distance, work
//                                 (three entries to each 256-byte group, the group's last 4 unused)
//   0x2200 + 20i + 16*floor(i/12) slot i, 20 bytes (twelve to each 256-byte group, the last 16
//                                 unused). Kind in bits 0-1 of byte 0: 0 data sample, 1 time mark,
//                                 2 interval marker.
//
// Data sample: +2 cadence, +3 heart rate, +4 speed in tenths of a km/h, +6 power, +10 altitude,
// +12 temperature in tenths of a degree (signed), +16 distance, 4 bytes. The unit has no mark for a
// missing reading: it stores 0. Time mark: bytes 1-6 as the start. Interval marker: byte 1 the
// interval (0 is the entry 1), bytes 4-7 its ride time.
//
// Ride-list record, 16 bytes: start as plain bytes (0-5), total time 4 bytes at 6, distance 4 bytes
// at 10, page count 2 bytes at 14.
#pragma once

#include "simulator/RideDescription.h"
#include "simulator/UnitRideImage.h"

namespace simulator {

constexpr size_t RIDE_LIST_RECORD_SIZE_ORVEK = 16;

// Throws std::invalid_argument for a ride the layout cannot hold (more intervals than fit before the
// slots, or more pages than a 16-bit page number counts) and for a description buildRideTimeline
// refuses.
RideImage buildRideImageOrvek(const RideDescription& ride);

}  // namespace simulator
