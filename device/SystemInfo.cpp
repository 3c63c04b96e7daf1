/*
 * Decodes the system-information answer for either model as one fixed record through
 * decodeFixedAnswer, which returns none when the payload is shorter than the record. Each model
 * has its own field table and its own flag table for the byte at offset 30, read into a map of
 * booleans. Some offsets and widths come from shared constants. The static_asserts pin the derived
 * sizes at 60 and 31 and keep both within SYSTEM_INFO_HEADER_SIZE.
 */
#include "device/SystemInfo.h"

#include "device/AnswerRecords.h"

namespace {

// Both models keep the flag byte here; in the first-generation record it is the last field, so its
// size is 30 + 1 = 31.
constexpr uint16_t SYSTEM_INFO_FLAG_OFFSET = 30;

// Each mask is tested on its own, so byte 0x05 sets setTimeFromGps and avgMaxBarGraph true and the
// other six false.
constexpr FlagBit SYSTEM_FLAG_BITS_ORVEK_GPS[] = {
    {0x80, "debugMode"},           {0x40, "cadenceSmoothness"},  {0x20, "sensorActivateAfterPaired"},
    {0x10, "powerCalRelatedMenu"}, {0x08, "calculatePowerMenu"}, {0x04, "setTimeFromGps"},
    {0x02, "autoTimeZone"},        {0x01, "avgMaxBarGraph"},
};
constexpr FlagTable SYSTEM_FLAGS_ORVEK_GPS = flagTable(SYSTEM_FLAG_BITS_ORVEK_GPS);

// "dummy" is read as text, so it gives its bytes only up to the first zero; odometerDistance,
// ending at 52 + 8, sets the size 60.
constexpr RecordField SYSTEM_INFO_FIELDS_ORVEK_GPS[] = {
    {"deviceName", 0, 20, FieldRead::Text},
    {"serialNumber", SYSTEM_INFO_ORVEK_GPS_SERIAL_NUMBER_OFFSET, SYSTEM_INFO_SERIAL_NUMBER_WIDTH,
     FieldRead::LittleEndian},
    {"lcdContrast", 24, 1, FieldRead::U8},
    {"pressureOffset", 25, 1, FieldRead::U8},
    {"utcOffset", SYSTEM_INFO_ORVEK_GPS_UTC_OFFSET_BYTE, 1, FieldRead::U8},
    {"gpsMinimumSpeed", 27, 1, FieldRead::U8},
    {"currentBikeId", 28, 1, FieldRead::U8},
    {"currentUserId", 29, 1, FieldRead::U8},
    {"flag", SYSTEM_INFO_FLAG_OFFSET, 1, FieldRead::Flags, 0, &SYSTEM_FLAGS_ORVEK_GPS},
    {"dummy", 31, 5, FieldRead::Text},
    {"compassOffsetX", 36, 2, FieldRead::LittleEndian},
    {"compassOffsetY", 38, 2, FieldRead::LittleEndian},
    {"compassSensorX", 40, 2, FieldRead::LittleEndian},
    {"compassSensorY", 42, 2, FieldRead::LittleEndian},
    {"homeAltitude", 44, 4, FieldRead::LittleEndian},
    {"odometerTime", 48, 4, FieldRead::LittleEndian},
    {"odometerDistance", 52, 8, FieldRead::LittleEndian},
};
constexpr RecordLayout SYSTEM_INFO_TYPE_ORVEK_GPS = recordLayout(SYSTEM_INFO_FIELDS_ORVEK_GPS);
static_assert(SYSTEM_INFO_TYPE_ORVEK_GPS.size == 60, "GPS system-information record");

// Bits 7 to 4 carry nothing the page is shown.
constexpr FlagBit SYSTEM_FLAG_BITS_ORVEK[] = {
    {0x08, "bikesCount"},
    {0x04, "recordControl"},
    {0x02, "dateFormat"},
    {0x01, "units"},
};
constexpr FlagTable SYSTEM_FLAGS_ORVEK = flagTable(SYSTEM_FLAG_BITS_ORVEK);

// Version and name lie in the run between the serial number and the flag byte; read in front
// of the payload they would land on its length field and overlap the serial number.
constexpr RecordField SYSTEM_INFO_FIELDS_ORVEK[] = {
    {"serialNumber", SYSTEM_INFO_ORVEK_SERIAL_NUMBER_OFFSET, SYSTEM_INFO_SERIAL_NUMBER_WIDTH, FieldRead::LittleEndian},
    {"softwareVersion", 4, 1, FieldRead::U8},
    {"deviceName", 5, 16, FieldRead::Text},
    {"flag", SYSTEM_INFO_FLAG_OFFSET, 1, FieldRead::Flags, 0, &SYSTEM_FLAGS_ORVEK},
};
constexpr RecordLayout SYSTEM_INFO_TYPE_ORVEK = recordLayout(SYSTEM_INFO_FIELDS_ORVEK);
static_assert(SYSTEM_INFO_TYPE_ORVEK.size == 31, "first-generation system-information record");

// Stops the build if either derived size grows past SYSTEM_INFO_HEADER_SIZE, so a field added at
// the end cannot go unnoticed.
static_assert(SYSTEM_INFO_TYPE_ORVEK_GPS.size <= SYSTEM_INFO_HEADER_SIZE &&
                  SYSTEM_INFO_TYPE_ORVEK.size <= SYSTEM_INFO_HEADER_SIZE,
              "the ride header holds both records");

}  // namespace

std::optional<FB::VariantMap> decodeSystemInfoOrvekGps(const uint8_t* frame, uint32_t frameLength) {
    return decodeFixedAnswer(SYSTEM_INFO_TYPE_ORVEK_GPS, frame, frameLength);
}

std::optional<FB::VariantMap> decodeSystemInfoOrvek(const uint8_t* frame, uint32_t frameLength) {
    return decodeFixedAnswer(SYSTEM_INFO_TYPE_ORVEK, frame, frameLength);
}
