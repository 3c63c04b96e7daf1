/*
 * Bounds every decoder's reads to the bytes that are both announced in the frame's length field
 * and held after the frame check. answerPayloadSize takes the smaller of the two.
 * decodeFixedAnswer refuses a payload shorter than one record, and decodeRecordList decodes as
 * many whole records as fit. Both hand each record to decodeRecord and wrap the outcome under
 * "result".
 */
#include "device/AnswerRecords.h"

#include "device/ByteFields.h"
#include "device/FrameFormat.h"

#include <algorithm>

namespace {

constexpr uint16_t LENGTH_FIELD_WIDTH = 2;

// The announced payload length as the device's list answers count it: a signed 16-bit number.
int32_t announcedListLength(const uint8_t* frame) {
    // Length bytes 00 80 give -32768 here, where answerPayloadSize would read 32768.
    return static_cast<int16_t>(readRecordField(LENGTH_FIELD_WIDTH, frame + FRAME_LENGTH_OFFSET));
}

}  // namespace

uint32_t answerPayloadSize(const uint8_t* frame, uint32_t frameLength) {
    // With fewer bytes than the header, the length field itself may not be held, so nothing counts
    // as payload.
    if (frameLength < FRAME_HEADER_SIZE) return 0;
    const uint32_t announced = static_cast<uint32_t>(readRecordField(LENGTH_FIELD_WIDTH, frame + FRAME_LENGTH_OFFSET));
    // Announced 40 with frameLength 30 gives 24: only the held bytes count.
    return std::min(announced, frameLength - FRAME_HEADER_SIZE);
}

std::optional<FB::VariantMap> decodeFixedAnswer(const RecordLayout& layout, const uint8_t* frame,
                                                uint32_t frameLength) {
    if (answerPayloadSize(frame, frameLength) < layout.size) return std::nullopt;
    return FB::VariantMap{{"result", decodeRecord(layout, frame + FRAME_PAYLOAD_OFFSET)}};
}

FB::VariantMap decodeRecordList(const RecordLayout& layout, const uint8_t* frame, uint32_t frameLength) {
    FB::VariantList records;
    // frameLength is checked first so announcedListLength never reads past the held bytes; a zero
    // size would divide by zero below.
    if (frameLength >= FRAME_HEADER_SIZE && announcedListLength(frame) > 0 && layout.size > 0) {
        const uint32_t held = answerPayloadSize(frame, frameLength);
        // 45 held bytes with 20-byte records give 2, and the last 5 are dropped.
        const uint32_t count = held / layout.size;
        records.reserve(count);
        for (uint32_t k = 0; k < count; ++k)
            records.push_back(decodeRecord(layout, frame + FRAME_PAYLOAD_OFFSET + k * layout.size));
    }
    return FB::VariantMap{{"result", records}};
}
