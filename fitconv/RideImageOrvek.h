// RIDE_IMAGE_ORVEK: the ride image of a first-generation head unit, pages 0 to the page count of
// RIDE_BLOCK_SIZE bytes. Multi-byte fields little endian, unsigned unless marked signed; dates are
// plain binary bytes.
//
//   0x02-0x07   RIDE_START_TIME: second, minute, hour, day, month (1-12), two-digit year
//   0x0C        interval count N: the table holds entries 1 to N + 1
//   0x40        RIDE_TOTALS_ORVEK (where entry 0 would be): total time, ride time (s, 4 each),
//               distance (mm, 4), work (4), sample count S (4)
//   entry k     84 bytes at 0x40 + 84k + 4 x floor(k / 3): three to each 256-byte group;
//               +0 total time, +4 ride time, +8 distance (mm), +12 work
//   slot i      20 bytes at 0x2200 + 20i + 16 x floor(i / 12): twelve to each 256-byte group;
//               the kind is the low two bits of byte 0
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ORVEK_INTERVAL_COUNT_OFFSET = 0x0C;
constexpr size_t ORVEK_TOTALS_OFFSET = 0x40;
constexpr size_t ORVEK_TOTAL_TIME_OFFSET = 0x40;
constexpr size_t ORVEK_RIDE_TIME_OFFSET = 0x44;
constexpr size_t ORVEK_DISTANCE_OFFSET = 0x48;
constexpr size_t ORVEK_WORK_OFFSET = 0x4C;
constexpr size_t ORVEK_SAMPLE_COUNT_OFFSET = 0x50;

constexpr size_t ORVEK_INTERVAL_RECORD_SIZE = 84;
constexpr uint64_t ORVEK_INTERVALS_PER_PAGE = 3;
constexpr size_t ORVEK_INTERVAL_TOTAL_TIME = 0;
constexpr size_t ORVEK_INTERVAL_RIDE_TIME = 4;
constexpr size_t ORVEK_INTERVAL_DISTANCE = 8;
constexpr size_t ORVEK_INTERVAL_WORK = 12;

constexpr size_t ORVEK_SAMPLE_OFFSET = 0x2200;
constexpr size_t ORVEK_SAMPLE_RECORD_SIZE = 20;
constexpr uint64_t ORVEK_SAMPLES_PER_PAGE = 12;

// Slot kinds (low two bits of slot byte 0).
constexpr uint8_t ORVEK_SLOT_DATA_SAMPLE = 0;
constexpr uint8_t ORVEK_SLOT_TIME_RECORD = 1;
constexpr uint8_t ORVEK_SLOT_INTERVAL_MARKER = 2;

// DATA_SAMPLE_ORVEK fields.
constexpr size_t ORVEK_SAMPLE_CADENCE = 2;
constexpr size_t ORVEK_SAMPLE_HEART_RATE = 3;
constexpr size_t ORVEK_SAMPLE_SPEED = 4;  // tenths of a km/h
constexpr size_t ORVEK_SAMPLE_POWER = 6;
constexpr size_t ORVEK_SAMPLE_ALTITUDE = 10;     // unsigned
constexpr size_t ORVEK_SAMPLE_TEMPERATURE = 12;  // tenths of a degree, signed
constexpr size_t ORVEK_SAMPLE_DISTANCE = 16;     // mm

// Offsets are computed at full width: slot 2664 lies at 0x10000.
inline uint64_t orvekIntervalOffset(uint64_t k) {
    return ORVEK_TOTALS_OFFSET + ORVEK_INTERVAL_RECORD_SIZE * k + 4 * (k / ORVEK_INTERVALS_PER_PAGE);
}
inline uint64_t orvekSampleOffset(uint64_t i) {
    return ORVEK_SAMPLE_OFFSET + ORVEK_SAMPLE_RECORD_SIZE * i + 16 * (i / ORVEK_SAMPLES_PER_PAGE);
}
