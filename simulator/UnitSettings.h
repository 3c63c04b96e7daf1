// What the simulated unit answers its information requests from: its identity, its system and
// user settings, and its paired sensors. Each model reads the part its records have.
#pragma once

#include "simulator/HeadUnitModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace simulator {

// One ANT sensor paired with a GPS unit.
struct GpsSensor {
    uint8_t deviceType;  // ANT device type: 120 heart rate, 121 speed and cadence, 11 power
    std::string name;    // up to 20 bytes
    bool powerAutoZero;
    uint16_t deviceId;
    uint16_t wheelCircumference;  // millimetres
    uint16_t powerOffset;
};

// The sensors of one bike on a first-generation unit.
struct BikeSensors {
    bool bikerSensorType;
    uint16_t powerId;
    uint16_t wheelCircumference;  // millimetres
    uint16_t zeroOffset;
    uint16_t speedComboId;
    uint16_t cadenceId;
    uint16_t heartRateId;
};

struct UserSettings {
    std::string name;  // up to 20 bytes
    uint8_t id;
    uint8_t rideTimeout;
    uint8_t sleepTimeout;
    uint8_t language;
    uint8_t backlightLevel;
    uint8_t backlightDuration;
    uint8_t autoIntervalMode;
    uint8_t systemMode;  // the page sees bit 1 of it
};

struct UnitSettings {
    uint32_t serialNumber;            // as the system information reports it
    std::string deviceName;           // 20 bytes on the GPS unit, 16 on the first generation
    std::array<uint8_t, 4> firmware;  // version answer bytes 1 to 4
    uint8_t softwareVersion;          // first generation only
    uint8_t flags;                    // the system-information flag byte
    uint8_t lcdContrast;
    uint8_t pressureOffset;
    uint8_t utcOffset;  // tenths of an hour east of UTC, 0 to 120
    uint8_t gpsMinimumSpeed;
    uint8_t currentBikeId;
    uint8_t currentUserId;
    std::array<uint16_t, 4> compass;  // offset x, offset y, sensor x, sensor y
    uint32_t homeAltitude;
    uint32_t odometerTime;      // seconds
    uint64_t odometerDistance;  // thousandths of a metre
    uint16_t memoryPages;       // ride memory in pages of 4096 bytes
    UserSettings user;
    std::vector<GpsSensor> gpsSensors;
    std::vector<BikeSensors> bikes;
};

// Plausible settings of a unit of `model` that reports `serialNumber`.
UnitSettings defaultUnitSettings(HeadUnitModel model, uint32_t serialNumber);

// The number a unit with the USB serial number `usbSerial` reports as its own: the decimal digits
// of the text ("SIM00042" gives 42), or, when it has none or they overflow 32 bits, a hash of the
// text, so that two units told apart by their USB serial numbers report different numbers.
uint32_t unitSerialNumberFor(const std::string& usbSerial);

}  // namespace simulator
