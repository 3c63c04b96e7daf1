// RIDE_IMAGE_ORVEK_GPS: the ride image of a GPS head unit, pages 0 to the page count of
// RIDE_BLOCK_SIZE bytes. Multi-byte fields little endian, unsigned unless marked signed; dates are
// packed BCD.
//
//   0x02-0x07   RIDE_START_TIME: second, minute, hour, day, month (1-12), two-digit year
//   0x08        interval count N: the table holds entries 0 to N
//   0x48 work (4), 0x7C total time (4, s), 0x80 ride time (4, s), 0x94 distance (8, mm)
//   entry i     32 bytes at 0xA0 + 32i: +0 total time, +4 ride time, +8 work, +12 start latitude,
//               +16 start longitude (degrees x 10^7, signed, 0 = none), +20 distance (8, mm)
//   slot i      32 bytes at 0x1000 + 32i, 128 to a page, pages 1 to the page count; byte 0 = 0xFF
//               is an empty slot, otherwise the kind is the low two bits of byte 0
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t ORVEK_GPS_INTERVAL_COUNT_OFFSET = 0x08;
constexpr size_t ORVEK_GPS_WORK_OFFSET = 0x48;
constexpr size_t ORVEK_GPS_TOTAL_TIME_OFFSET = 0x7C;
constexpr size_t ORVEK_GPS_RIDE_TIME_OFFSET = 0x80;
constexpr size_t ORVEK_GPS_DISTANCE_OFFSET = 0x94;

constexpr size_t ORVEK_GPS_INTERVAL_OFFSET = 0xA0;
constexpr size_t ORVEK_GPS_INTERVAL_RECORD_SIZE = 32;
constexpr size_t ORVEK_GPS_INTERVAL_TOTAL_TIME = 0;
constexpr size_t ORVEK_GPS_INTERVAL_RIDE_TIME = 4;
constexpr size_t ORVEK_GPS_INTERVAL_WORK = 8;
constexpr size_t ORVEK_GPS_INTERVAL_LATITUDE = 12;
constexpr size_t ORVEK_GPS_INTERVAL_LONGITUDE = 16;
constexpr size_t ORVEK_GPS_INTERVAL_DISTANCE = 20;

constexpr size_t ORVEK_GPS_SAMPLE_OFFSET = 0x1000;
constexpr size_t ORVEK_GPS_SAMPLE_RECORD_SIZE = 32;
constexpr uint64_t ORVEK_GPS_SAMPLES_PER_BLOCK = 128;
constexpr uint8_t ORVEK_GPS_EMPTY_SLOT = 0xFF;

// Slot kinds (low two bits of slot byte 0).
constexpr uint8_t ORVEK_GPS_SLOT_DATA_SAMPLE = 0;
constexpr uint8_t ORVEK_GPS_SLOT_TIME_RECORD = 1;
constexpr uint8_t ORVEK_GPS_SLOT_INTERVAL_MARKER = 3;

// DATA_SAMPLE_ORVEK_GPS fields, each with the mark that means "no value".
constexpr size_t ORVEK_GPS_SAMPLE_CADENCE = 1;       // none: 0xFF
constexpr size_t ORVEK_GPS_SAMPLE_SMOOTHNESS = 2;    // none: 0xFF
constexpr size_t ORVEK_GPS_SAMPLE_HEART_RATE = 4;    // none: 0xFF
constexpr size_t ORVEK_GPS_SAMPLE_POWER = 6;         // none: 0xFFFF
constexpr size_t ORVEK_GPS_SAMPLE_SPEED = 10;        // tenths of a km/h; none: 0xFFFF
constexpr size_t ORVEK_GPS_SAMPLE_ALTITUDE = 12;     // unsigned; none: 0x8000
constexpr size_t ORVEK_GPS_SAMPLE_TEMPERATURE = 14;  // tenths of a degree, signed; none: 0x8000
constexpr size_t ORVEK_GPS_SAMPLE_LATITUDE = 16;     // degrees x 10^7; none: POSITION_NONE
constexpr size_t ORVEK_GPS_SAMPLE_LONGITUDE = 20;    // degrees x 10^7; none: POSITION_NONE
constexpr size_t ORVEK_GPS_SAMPLE_DISTANCE = 24;     // 8 bytes, mm

constexpr uint8_t NO_BYTE_VALUE = 0xFF;
constexpr uint64_t NO_WORD_VALUE = 0xFFFF;
constexpr uint64_t NO_SIGNED_WORD_VALUE = 0x8000;

inline uint64_t orvekGpsIntervalOffset(uint64_t i) {
    return ORVEK_GPS_INTERVAL_OFFSET + ORVEK_GPS_INTERVAL_RECORD_SIZE * i;
}
inline uint64_t orvekGpsSampleOffset(uint64_t i) { return ORVEK_GPS_SAMPLE_OFFSET + ORVEK_GPS_SAMPLE_RECORD_SIZE * i; }
