#include "AntSensors.h"

#include "AnswerRecords.h"

namespace {

constexpr RECORD_FIELD ANT_SENSOR_FIELDS_ORVEK_GPS[] = {
    {"deviceType", 0, 1, FieldRead::U8},
    {"deviceName", 1, 20, FieldRead::TEXT},
    {"powerAutoZeroSetting", 21, 1, FieldRead::BIT_0},
    {"deviceId", 22, 2, FieldRead::LE},
    {"wheelCircumference", 24, 2, FieldRead::LE},
    {"powerOffset", 26, 2, FieldRead::LE},
};
constexpr RECORD_LAYOUT ANT_SENSOR_TYPE_ORVEK_GPS = recordLayout(ANT_SENSOR_FIELDS_ORVEK_GPS);
static_assert(ANT_SENSOR_TYPE_ORVEK_GPS.size == ANT_SENSOR_SIZE_ORVEK_GPS, "GPS sensor record");

constexpr RECORD_FIELD ANT_SENSOR_FIELDS_ORVEK[] = {
    {"bikerSensorType", 0, 1, FieldRead::BIT_0},
    {"powerId", 1, 2, FieldRead::LE},
    {"wheelCircumference", 3, 2, FieldRead::LE},
    {"zeroOffset", 5, 2, FieldRead::SIGNED_LE},
    {"speedComboId", 7, 2, FieldRead::LE},
    {"cadenceId", 9, 2, FieldRead::LE},
    {"heartRateId", 11, 2, FieldRead::LE},
};
constexpr RECORD_LAYOUT ANT_SENSOR_TYPE_ORVEK = recordLayout(ANT_SENSOR_FIELDS_ORVEK);
static_assert(ANT_SENSOR_TYPE_ORVEK.size == ANT_SENSOR_SIZE_ORVEK, "first-generation sensor record");

} // namespace

FB::VariantMap decodeAntSensorsOrvekGps(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(ANT_SENSOR_TYPE_ORVEK_GPS, frame, frameLength);
}

FB::VariantMap decodeAntSensorsOrvek(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(ANT_SENSOR_TYPE_ORVEK, frame, frameLength);
}
