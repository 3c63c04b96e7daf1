#include "device/FrameCheck.h"

#include "device/FrameFormat.h"

namespace {

// Command, attribute and the two length bytes.
constexpr unsigned HEADER_FIELD_BYTES = FRAME_HEADER_SIZE - FRAME_COMMAND_OFFSET;

void writeLog(const FrameLog& log, const FB::VariantList& parts) {
    if (log) log(parts);
}

void logWrongLength(const FrameLog& log, uint16_t payloadLength, uint32_t length) {
    writeLog(log, FB::variant_list_of("check I: wrong length of buffer; dataLength=")(payloadLength)(
                      ", bytesReceived=")(length));
}

// What one pass over the bytes after the start bytes found.
struct Unstuffed {
    // Bytes counted once each, the last one received (the sum) included.
    uint32_t count = 0;
    // 8-bit sum of all of them but the last.
    uint8_t contentSum = 0;
    // A 0x10 followed by some other byte: the stuffing is broken, the pass stopped there.
    bool loneDle = false;
    // The last byte received is a 0x10 whose double has not arrived.
    bool endsInLoneDle = false;
};

// Removes the doubles from the command byte on, in place: a byte is never written ahead of
// where it was read, so the last byte received stays as it arrived.
Unstuffed unstuff(uint32_t length, uint8_t* buffer) {
    Unstuffed found;
    uint32_t read = FRAME_COMMAND_OFFSET;
    while (read < length) {
        const uint8_t byte = buffer[read];
        uint32_t width = 1;
        if (byte == FRAME_DLE) {
            if (read + 1 == length) {
                found.endsInLoneDle = true;
            } else if (buffer[read + 1] == FRAME_DLE) {
                width = 2;
            } else {
                found.loneDle = true;
                break;
            }
        }
        buffer[FRAME_COMMAND_OFFSET + found.count] = byte;
        ++found.count;
        read += width;
        if (read < length) found.contentSum = static_cast<uint8_t>(found.contentSum + byte);
    }
    return found;
}

}  // namespace

bool checkAnswerFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength, const FrameLog& log) {
    if (length < MIN_FRAME_LENGTH) return false;

    const uint8_t expected = buffer[length - 1];
    const Unstuffed found = unstuff(length, buffer);

    // A header cut short, or broken by a lone 0x10, is damage like any other.
    if (found.count < HEADER_FIELD_BYTES) return false;
    const uint16_t payloadLength =
        static_cast<uint16_t>(buffer[FRAME_LENGTH_OFFSET] | (buffer[FRAME_LENGTH_OFFSET + 1] << 8));
    if (payloadLength >= length) {
        logWrongLength(log, payloadLength, length);
        return false;
    }
    if (found.loneDle) return false;

    // The device doubles a 0x10 sum too, so a lone 0x10 at the end is a pair whose second half is
    // still to come. Only a frame of exactly 7 + N bytes, with nothing doubled and nothing behind,
    // is taken as it stands, its last byte the sum whatever its value.
    const bool sumWhole = !found.endsInLoneDle || length == MIN_FRAME_LENGTH + payloadLength;
    // Bytes behind the frame are added up with it: the last byte received is always the sum.
    const uint32_t contentCount = found.count - 1;
    if (!sumWhole || contentCount < HEADER_FIELD_BYTES + payloadLength) {
        logWrongLength(log, payloadLength, length);
        return false;
    }

    writeLog(log, FB::variant_list_of("check II: ")(expected)(" ?= ")(found.contentSum));
    if (expected != found.contentSum) return false;
    if (unstuffedLength) *unstuffedLength = FRAME_HEADER_SIZE + payloadLength;
    return true;
}
