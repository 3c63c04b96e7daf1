/*
 * Supplies the simulated unit's settings and the serial number it reports. defaultUnitSettings
 * fills one fixed set of values and picks the name, firmware bytes, flags and memory size by
 * model. It adds the ANT sensor list on the GPS unit and two bikes on the first generation.
 * unitSerialNumberFor derives the reported serial from the USB serial text.
 */
#include "simulator/UnitSettings.h"

namespace simulator {

UnitSettings defaultUnitSettings(HeadUnitModel model, uint32_t serialNumber) {
    const bool gps = model == HeadUnitModel::OrvekGps;
    UnitSettings settings{};
    settings.serialNumber = serialNumber;
    settings.deviceName = gps ? "Orvek GPS" : "Orvek 1";
    settings.firmware =
        gps ? std::array<uint8_t, 4>{0x03, 0x02, 0x05, 0x01} : std::array<uint8_t, 4>{0x07, 0x01, 0x02, 0x01};
    settings.softwareVersion = 17;
    settings.flags = gps ? 0x46 : 0x05;
    settings.lcdContrast = 8;
    settings.pressureOffset = 3;
    settings.utcOffset = 10;  // one hour east
    settings.gpsMinimumSpeed = 3;
    settings.currentBikeId = 1;
    settings.currentUserId = 1;
    settings.compass = {12, 65520, 310, 295};
    settings.homeAltitude = 408;
    // 1287 hours in seconds, which is 4 633 200.
    settings.odometerTime = 1287 * 3600;
    settings.odometerDistance = 38417250000ULL;  // 38 417.25 km
    // 3968 pages of 4096 bytes are 15.5 MiB, twice the first generation's 1984.
    settings.memoryPages = gps ? 3968 : 1984;

    settings.user = UserSettings{"Rider", 1, 5, 10, 0, 3, 30, 1, 2};

    if (gps) {
        settings.gpsSensors = {
            GpsSensor{120, "Heart rate", false, 21874, 0, 0},
            GpsSensor{121, "Speed/Cadence", false, 40211, 2096, 0},
            GpsSensor{11, "Power meter", true, 5503, 2096, 512},
        };
    } else {
        settings.bikes = {
            BikeSensors{true, 5503, 2096, 512, 40211, 40211, 21874},
            BikeSensors{false, 0, 2105, 0, 33007, 0, 21874},
        };
    }
    return settings;
}

// Joins the decimal digits wherever they stand, so "A1-2B3" gives 123. Once the number passes
// 0xFFFFFFFF, as "5000000000" does, the digits are dropped and the whole text is hashed instead.
uint32_t unitSerialNumberFor(const std::string& usbSerial) {
    uint64_t number = 0;
    bool digits = false;
    for (const char c : usbSerial) {
        if (c < '0' || c > '9') continue;
        digits = true;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > 0xFFFFFFFFULL) {
            digits = false;
            break;
        }
    }
    // A text with no digit at all, or whose digits overflowed, falls through to the hash.
    if (digits) return static_cast<uint32_t>(number);

    // FNV-1a, 32 bits.
    uint32_t hash = 2166136261u;
    for (const char c : usbSerial) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace simulator
