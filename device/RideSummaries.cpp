/*
 * Decodes the stored-ride list for either model through decodeRecordList with one of two fixed
 * tables. The tables differ in how the start bytes are read, as packed BCD on the GPS unit and raw
 * on the other. They also differ in the width of the distance, which moves detailDataBlocks from
 * offset 18 to 14. The static_asserts keep each derived size equal to its published constant.
 */
#include "device/RideSummaries.h"

#include "device/AnswerRecords.h"

namespace {

// A start byte 0x59 gives 59 here through Bcd, but 89 as U8 in the first-generation table.
constexpr RecordField RIDE_SUMMARY_FIELDS_ORVEK_GPS[] = {
    {"startSeconds", 0, 1, FieldRead::Bcd},
    {"startMinutes", 1, 1, FieldRead::Bcd},
    {"startHour", 2, 1, FieldRead::Bcd},
    {"startDay", 3, 1, FieldRead::Bcd},
    {"startMonth", 4, 1, FieldRead::Bcd},
    {"startYear", 5, 1, FieldRead::Bcd},
    {"rideDuration", 6, 4, FieldRead::LittleEndian},
    {"rideDistance", 10, 8, FieldRead::LittleEndian},
    {"detailDataBlocks", 18, 2, FieldRead::LittleEndian},
};
constexpr RecordLayout RIDE_SUMMARY_TYPE_ORVEK_GPS = recordLayout(RIDE_SUMMARY_FIELDS_ORVEK_GPS);
static_assert(RIDE_SUMMARY_TYPE_ORVEK_GPS.size == RIDE_SUMMARY_SIZE_ORVEK_GPS, "GPS ride summary");

constexpr RecordField RIDE_SUMMARY_FIELDS_ORVEK[] = {
    {"startSeconds", 0, 1, FieldRead::U8},
    {"startMinutes", 1, 1, FieldRead::U8},
    {"startHour", 2, 1, FieldRead::U8},
    {"startDay", 3, 1, FieldRead::U8},
    {"startMonth", 4, 1, FieldRead::U8},
    {"startYear", 5, 1, FieldRead::U8},
    {"rideDuration", 6, 4, FieldRead::LittleEndian},
    {"rideDistance", 10, 4, FieldRead::LittleEndian},
    {"detailDataBlocks", 14, 2, FieldRead::LittleEndian},
};
constexpr RecordLayout RIDE_SUMMARY_TYPE_ORVEK = recordLayout(RIDE_SUMMARY_FIELDS_ORVEK);
static_assert(RIDE_SUMMARY_TYPE_ORVEK.size == RIDE_SUMMARY_SIZE_ORVEK, "first-generation ride summary");

}  // namespace

FB::VariantMap decodeRideSummariesOrvekGps(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(RIDE_SUMMARY_TYPE_ORVEK_GPS, frame, frameLength);
}

FB::VariantMap decodeRideSummariesOrvek(const uint8_t* frame, uint32_t frameLength) {
    return decodeRecordList(RIDE_SUMMARY_TYPE_ORVEK, frame, frameLength);
}
