/*
 * Decodes the paired-sensor list for either model by handing a fixed record table to
 * decodeRecordList. Each table gives its fields by offset and width, and recordLayout derives the
 * record size from them. The static_asserts tie that size to the constants the header publishes,
 * so a moved or widened field stops the build instead of shifting the stride between records.
 */
#include "device/AntSensors.h"

#include "device/AnswerRecords.h"

namespace {

constexpr RecordField ANT_SENSOR_FIELDS_ORVEK_GPS[] = {
    {"deviceType", 0, 1, FieldRead::U8},
    {"deviceName", 1, 20, FieldRead::Text},
    {"powerAutoZeroSetting", 21, 1, FieldRead::Bit0},
    {"deviceId", 22, 2, FieldRead::LittleEndian},
    {"wheelCircumference", 24, 2, FieldRead::LittleEndian},
    {"powerOffset", 26, 2, FieldRead::LittleEndian},
};
constexpr RecordLayout ANT_SENSOR_TYPE_ORVEK_GPS = recordLayout(ANT_SENSOR_FIELDS_ORVEK_GPS);
static_assert(ANT_SENSOR_TYPE_ORVEK_GPS.size == ANT_SENSOR_SIZE_ORVEK_GPS, "GPS sensor record");

constexpr RecordField ANT_SENSOR_FIELDS_ORVEK[] = {
    {"bikerSensorType", 0, 1, FieldRead::Bit0},
    {"powerId", 1, 2, FieldRead::LittleEndian},
    {"wheelCircumference", 3, 2, FieldRead::LittleEndian},
    {"zeroOffset", 5, 2, FieldRead::SignedLittleEndian},
    {"speedComboId", 7, 2, FieldRead::LittleEndian},
    {"cadenceId", 9, 2, FieldRead::LittleEndian},
    {"heartRateId", 11, 2, FieldRead::LittleEndian},
};
constexpr RecordLayout ANT_SENSOR_TYPE_ORVEK = recordLayout(ANT_SENSOR_FIELDS_ORVEK);
// heartRateId ends at 11 + 2, which sets the size 13.
static_assert(ANT_SENSOR_TYPE_ORVEK.size == ANT_SENSOR_SIZE_ORVEK, "first-generation sensor record");

}  // namespace

FB::VariantMap decodeAntSensorsOrvekGps(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(ANT_SENSOR_TYPE_ORVEK_GPS, frame, frameLength);
}

FB::VariantMap decodeAntSensorsOrvek(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(ANT_SENSOR_TYPE_ORVEK, frame, frameLength);
}
