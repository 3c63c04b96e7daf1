/*
 * Turns the version answer into three decimal texts and returns none when the payload holds fewer
 * than its five bytes.
 */
#include "device/FirmwareVersion.h"

#include "device/AnswerRecords.h"
#include "device/FrameFormat.h"

#include <string>

namespace {

// Without a separator or padding, first 2 and last 12 give "212", the same text as 21 and 2.
std::string joinedNumbers(uint8_t first, uint8_t last) { return std::to_string(first) + std::to_string(last); }

}  // namespace

std::optional<FB::VariantMap> decodeFirmwareVersion(const uint8_t* frame, uint32_t frameLength) {
    if (answerPayloadSize(frame, frameLength) < VERSION_INFO_SIZE) return std::nullopt;
    const uint8_t* payload = frame + FRAME_PAYLOAD_OFFSET;
    FB::VariantList texts;
    texts.push_back(std::to_string(payload[VERSION_INFO_MODEL_OFFSET]));
    texts.push_back(joinedNumbers(payload[VERSION_INFO_SECOND_FIRST_OFFSET], payload[VERSION_INFO_SECOND_LAST_OFFSET]));
    texts.push_back(joinedNumbers(payload[VERSION_INFO_THIRD_FIRST_OFFSET], payload[VERSION_INFO_THIRD_LAST_OFFSET]));
    return FB::VariantMap{{"result", texts}};
}
