// The sample-slot records that both models share.
//   TIME_RECORD      bytes 1-6: second, minute, hour, day, month (1-12), two-digit year, read
//                    like RIDE_START_TIME of the model (plain bytes or packed BCD)
//   INTERVAL_MARKER  byte 1: the interval number (0 = the first decoded entry);
//                    bytes 4-7: the interval's ride time, only logged
#pragma once

#include <cstddef>

constexpr size_t TIME_RECORD_FIELDS = 1;
constexpr size_t MARKER_INTERVAL_NUMBER = 1;
constexpr size_t MARKER_RIDE_TIME = 4;
