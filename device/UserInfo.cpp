/*
 * Decodes the user-information answer through one fixed table of named fields, each read at its
 * own payload offset by the shared answer-record decoder.
 */
#include "device/UserInfo.h"

#include "device/AnswerRecords.h"

namespace {

constexpr uint8_t SYSTEM_MODE_MASK = 0x02;

constexpr RecordField USER_INFO_FIELDS[] = {
    {"userName", 0, 20, FieldRead::Text},
    {"userId", 20, 1, FieldRead::U8},
    {"rideTimeout", 21, 1, FieldRead::U8},
    {"sleepTimeout", 22, 1, FieldRead::U8},
    {"language", 23, 1, FieldRead::U8},
    {"backlightLevel", 24, 1, FieldRead::U8},
    {"backlightDuration", 25, 1, FieldRead::U8},
    {"autoIntervalMode", 37, 1, FieldRead::U8},
    {"systemMode", 132, 1, FieldRead::MaskedI32, SYSTEM_MODE_MASK},
};
constexpr RecordLayout USER_INFO_TYPE = recordLayout(USER_INFO_FIELDS);
// The assertion pins the layout at 133 bytes, the end of systemMode's one byte at offset 132, so a
// table change that alters that size fails to compile.
static_assert(USER_INFO_TYPE.size == 133, "user-information record");

}  // namespace

std::optional<FB::VariantMap> decodeUserInfo(const uint8_t* frame, uint32_t frameLength) {
    return decodeFixedAnswer(USER_INFO_TYPE, frame, frameLength);
}
