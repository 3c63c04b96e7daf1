// The payloads of the unit's answers to its information requests. Little endian; texts zero-filled
// to their width.
//
//   version        5 bytes: model code, then the firmware bytes 1 to 4
//   free space     4 bytes: empty pages 2, total pages 2
//   system (GPS)   128 bytes: device name 20, serial number 4 at 20, LCD contrast at 24, pressure
//                  offset 25, UTC offset 26, GPS minimum speed 27, bike 28, user 29, flags 30,
//                  5 spare bytes 31, compass offset x, y and sensor x, y (2 each) from 36, home
//                  altitude 4 at 44, odometer time 4 at 48, odometer distance 8 at 52
//   system (first generation)  128 bytes: serial number 4 at 0, software version at 4, device name
//                  16 at 5, flags at 30
//   user           136 bytes: name 20, id 20, ride timeout 21, sleep timeout 22, language 23,
//                  backlight level 24 and duration 25, auto-interval mode 37, system mode 132
//   sensors (GPS)  28 bytes each: type, name 20 at 1, auto-zero at 21 (bit 0), id 2 at 22, wheel 2
//                  at 24, power offset 2 at 26
//   sensors (first generation)  13 bytes a bike: sensor type (bit 0), power id 2 at 1, wheel 2 at
//                  3, zero offset 2 at 5, speed id 2 at 7, cadence id 2 at 9, heart-rate id 2 at 11
//   ride list      the rides' records one after the other (UnitRideImageOrvek.h, UnitRideImageOrvekGps.h)
//
// The first SYSTEM_INFO_HEADER_BYTES of the system information are what the host keeps with a
// downloaded ride, so the serial number and UTC offset sit inside them on both models.
#pragma once

#include "simulator/HeadUnitModel.h"
#include "simulator/UnitRideImage.h"
#include "simulator/UnitSettings.h"

#include <cstdint>
#include <vector>

namespace simulator {

constexpr size_t SYSTEM_INFO_HEADER_BYTES = 92;

std::vector<uint8_t> versionPayload(HeadUnitModel model, const UnitSettings& settings);
// Each ride takes its pages and the final one.
std::vector<uint8_t> freeSpacePayload(const UnitSettings& settings, const std::vector<RideImage>& rides);
std::vector<uint8_t> systemInfoPayload(HeadUnitModel model, const UnitSettings& settings);
std::vector<uint8_t> userInfoPayload(const UnitSettings& settings);
std::vector<uint8_t> sensorPayload(HeadUnitModel model, const UnitSettings& settings);
std::vector<uint8_t> rideListPayload(const std::vector<RideImage>& rides);

}  // namespace simulator
