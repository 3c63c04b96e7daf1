/*
 * Builds the payloads of the information answers, each as a zeroed block of the record's fixed
 * size filled at fixed offsets through the field writers. The model decides the layout of the
 * system information and of the sensor list: Orvek1 gets the first-generation layout, any other
 * model the GPS one. The free space and the ride list are worked out from the laid-out ride images
 * rather than from the settings alone. Each call builds a fresh vector.
 */
#include "simulator/InformationRecords.h"

#include "simulator/FieldWriter.h"

#include <algorithm>

namespace simulator {
namespace {

constexpr size_t SYSTEM_INFO_SIZE = 128;
constexpr size_t USER_INFO_SIZE = 136;
constexpr size_t GPS_SENSOR_SIZE = 28;
constexpr size_t BIKE_SENSORS_SIZE = 13;

// A ride keeps the record's first SYSTEM_INFO_HEADER_BYTES, so the record must be at least that
// long.
static_assert(SYSTEM_INFO_SIZE >= SYSTEM_INFO_HEADER_BYTES, "the ride header lies inside the record");

std::vector<uint8_t> systemInfoGps(const UnitSettings& settings) {
    std::vector<uint8_t> record(SYSTEM_INFO_SIZE, 0);
    putText(record, 0, settings.deviceName, 20);
    putLittleEndian(record, 20, settings.serialNumber, 4);
    record[24] = settings.lcdContrast;
    record[25] = settings.pressureOffset;
    record[26] = settings.utcOffset;
    record[27] = settings.gpsMinimumSpeed;
    record[28] = settings.currentBikeId;
    record[29] = settings.currentUserId;
    record[30] = settings.flags;
    // Two bytes per compass entry from offset 36; the field writer throws if an entry would run
    // past the 128-byte record.
    for (size_t i = 0; i < settings.compass.size(); ++i) putLittleEndian(record, 36 + 2 * i, settings.compass[i], 2);
    putLittleEndian(record, 44, settings.homeAltitude, 4);
    putLittleEndian(record, 48, settings.odometerTime, 4);
    putLittleEndian(record, 52, settings.odometerDistance, 8);
    return record;
}

std::vector<uint8_t> systemInfoOrvek(const UnitSettings& settings) {
    std::vector<uint8_t> record(SYSTEM_INFO_SIZE, 0);
    putLittleEndian(record, 0, settings.serialNumber, 4);
    record[4] = settings.softwareVersion;
    putText(record, 5, settings.deviceName, 16);
    // Flags sit at 30 on both models, the only field that keeps its place across the two layouts.
    record[30] = settings.flags;
    return record;
}

std::vector<uint8_t> gpsSensors(const UnitSettings& settings) {
    // One 28-byte entry per sensor, back to back; no sensors give an empty payload.
    std::vector<uint8_t> list(GPS_SENSOR_SIZE * settings.gpsSensors.size(), 0);
    size_t at = 0;
    for (const GpsSensor& sensor : settings.gpsSensors) {
        list[at] = sensor.deviceType;
        putText(list, at + 1, sensor.name, 20);
        list[at + 21] = sensor.powerAutoZero ? 1 : 0;
        putLittleEndian(list, at + 22, sensor.deviceId, 2);
        putLittleEndian(list, at + 24, sensor.wheelCircumference, 2);
        putLittleEndian(list, at + 26, sensor.powerOffset, 2);
        at += GPS_SENSOR_SIZE;
    }
    return list;
}

std::vector<uint8_t> bikeSensors(const UnitSettings& settings) {
    // 13 bytes a bike back to back, with no count field in front.
    std::vector<uint8_t> list(BIKE_SENSORS_SIZE * settings.bikes.size(), 0);
    size_t at = 0;
    for (const BikeSensors& bike : settings.bikes) {
        list[at] = bike.bikerSensorType ? 1 : 0;
        putLittleEndian(list, at + 1, bike.powerId, 2);
        putLittleEndian(list, at + 3, bike.wheelCircumference, 2);
        putLittleEndian(list, at + 5, bike.zeroOffset, 2);
        putLittleEndian(list, at + 7, bike.speedComboId, 2);
        putLittleEndian(list, at + 9, bike.cadenceId, 2);
        putLittleEndian(list, at + 11, bike.heartRateId, 2);
        at += BIKE_SENSORS_SIZE;
    }
    return list;
}

}  // namespace

std::vector<uint8_t> versionPayload(HeadUnitModel model, const UnitSettings& settings) {
    // Byte by byte: GCC 12 at -O2 takes an insert behind a one-byte start for an overflow.
    std::vector<uint8_t> payload;
    payload.reserve(1 + settings.firmware.size());
    payload.push_back(static_cast<uint8_t>(model));
    for (const uint8_t byte : settings.firmware) payload.push_back(byte);
    return payload;
}

std::vector<uint8_t> freeSpacePayload(const UnitSettings& settings, const std::vector<RideImage>& rides) {
    size_t used = 0;
    // Each ride holds its pages plus one final page: rides of 10 and 20 pages use 32.
    for (const RideImage& ride : rides) used += ride.pageCount + 1u;
    // Clamped so that more used pages than memory gives 0 empty pages, not a wrapped size_t: 1000
    // pages less 32 leaves 968.
    const size_t empty = settings.memoryPages - std::min<size_t>(used, settings.memoryPages);
    std::vector<uint8_t> payload(4, 0);
    // Both counts take two bytes; putLittleEndian keeps only their low 16 bits.
    putLittleEndian(payload, 0, empty, 2);
    putLittleEndian(payload, 2, settings.memoryPages, 2);
    return payload;
}

std::vector<uint8_t> systemInfoPayload(HeadUnitModel model, const UnitSettings& settings) {
    return model == HeadUnitModel::Orvek1 ? systemInfoOrvek(settings) : systemInfoGps(settings);
}

std::vector<uint8_t> userInfoPayload(const UnitSettings& settings) {
    const UserSettings& user = settings.user;
    // Offsets not written here, such as 26 to 36 and 38 to 131, stay zero.
    std::vector<uint8_t> record(USER_INFO_SIZE, 0);
    putText(record, 0, user.name, 20);
    record[20] = user.id;
    record[21] = user.rideTimeout;
    record[22] = user.sleepTimeout;
    record[23] = user.language;
    record[24] = user.backlightLevel;
    record[25] = user.backlightDuration;
    record[37] = user.autoIntervalMode;
    record[132] = user.systemMode;
    return record;
}

std::vector<uint8_t> sensorPayload(HeadUnitModel model, const UnitSettings& settings) {
    return model == HeadUnitModel::Orvek1 ? bikeSensors(settings) : gpsSensors(settings);
}

std::vector<uint8_t> rideListPayload(const std::vector<RideImage>& rides) {
    std::vector<uint8_t> payload;
    // The summaries are joined in ride order with no count or separator; no rides give an empty
    // list.
    for (const RideImage& ride : rides) payload.insert(payload.end(), ride.summary.begin(), ride.summary.end());
    return payload;
}

}  // namespace simulator
