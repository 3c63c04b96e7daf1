/*
 * Decodes the free-space answer as one four-byte record of two little-endian 16-bit counts through
 * decodeFixedAnswer, which returns none when fewer than four payload bytes are held.
 */
#include "device/FreeSpace.h"

#include "device/AnswerRecords.h"

namespace {

constexpr RecordField FREE_SPACE_FIELDS[] = {
    {"empty", 0, 2, FieldRead::LittleEndian},
    {"total", 2, 2, FieldRead::LittleEndian},
};
constexpr RecordLayout FREE_SPACE_TYPE = recordLayout(FREE_SPACE_FIELDS);
static_assert(FREE_SPACE_TYPE.size == 4, "free-space record");

}  // namespace

std::optional<FB::VariantMap> decodeFreeSpace(const uint8_t* frame, uint32_t frameLength) {
    return decodeFixedAnswer(FREE_SPACE_TYPE, frame, frameLength);
}
