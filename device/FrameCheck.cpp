#include "FrameCheck.h"

#include "FrameFormat.h"

namespace {

// Command, attribute and the two length bytes.
constexpr unsigned HEADER_FIELD_BYTES = 4;

void writeLog(const FrameLog& log, const FB::VariantList& parts) {
    if (log) log(parts);
}

void logWrongLength(const FrameLog& log, uint16_t payloadLength, uint32_t length) {
    writeLog(log, FB::variant_list_of("check I: wrong length of buffer; dataLength=")(payloadLength)(
                      ", bytesReceived=")(length));
}

// Finds the payload length across doubled bytes without moving anything: the first byte of a
// 0x10 pair is taken, its double skipped. Stops at the end of what was received. Returns false
// when the four header fields do not complete there; otherwise *payloadStart is where the
// payload begins on the wire.
bool scanHeader(uint32_t length, const uint8_t* buffer, uint16_t* payloadLength, uint32_t* payloadStart) {
    uint32_t index = FRAME_COMMAND_OFFSET;
    unsigned taken = 0;
    bool take = true;
    uint16_t value = 0;
    for (; taken < HEADER_FIELD_BYTES && index < length; ++index) {
        const uint8_t byte = buffer[index];
        if (take) {
            ++taken;
            if (taken == 3) value = static_cast<uint16_t>(value | byte);
            if (taken == 4) value = static_cast<uint16_t>(value | (byte << 8));
        }
        if (byte == FRAME_DLE) take = !take;
    }
    if (taken < HEADER_FIELD_BYTES) return false;
    *payloadLength = value;
    *payloadStart = index;
    return true;
}

} // namespace

bool checkAnswerFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength,
                      const FrameLog& log) {
    if (length < MIN_FRAME_LENGTH) return false;

    uint16_t payloadLength = 0;
    uint32_t payloadStart = 0;
    // A header cut short after a doubled or lone 0x10 is damage like any other.
    if (!scanHeader(length, buffer, &payloadLength, &payloadStart)) return false;

    // Even without a single double further on, payload and sum must fit in what arrived.
    if (uint64_t(payloadStart) + payloadLength + 1 > length) {
        logWrongLength(log, payloadLength, length);
        return false;
    }

    const uint32_t frameEnd = FRAME_HEADER_SIZE + payloadLength;
    const uint8_t expected = buffer[length - 1];
    uint8_t sum = 0;
    // Count of header and payload bytes that lie un-stuffed at the buffer's start.
    uint32_t contentEnd = 0;

    if (uint64_t(payloadLength) + MIN_FRAME_LENGTH < length) {
        // More bytes than an un-stuffed frame of this length: remove the doubles while adding up.
        // The last received byte is never written, so `expected` stays where it was read.
        uint32_t skip = 0;
        uint32_t index = FRAME_COMMAND_OFFSET;
        for (; index + skip < length - 1; ++index) {
            const uint8_t byte = buffer[index + skip];
            buffer[index] = byte;
            if (byte == FRAME_DLE && buffer[index + skip + 1] == FRAME_DLE) ++skip;
            sum = static_cast<uint8_t>(sum + byte);
        }
        // A 0x10 sum arrives doubled, and the loop has just counted its first half as data.
        if (buffer[length - 1] == FRAME_DLE) sum = static_cast<uint8_t>(sum - FRAME_DLE);
        // When the last pair skipped was the final byte, the byte copied last is that first half.
        contentEnd = (index + skip == length) ? index - 1 : index;
    } else {
        for (uint32_t index = FRAME_COMMAND_OFFSET; index < length - 1; ++index)
            sum = static_cast<uint8_t>(sum + buffer[index]);
        contentEnd = length - 1;
    }

    // Doubles can hide a frame cut short: what is left after un-stuffing must still hold the
    // whole payload that the length announces, or later reads would run past the answer.
    if (contentEnd < frameEnd) {
        logWrongLength(log, payloadLength, length);
        return false;
    }

    writeLog(log, FB::variant_list_of("check II: ")(expected)(" ?= ")(sum));
    if (expected != sum) return false;
    if (unstuffedLength) *unstuffedLength = frameEnd;
    return true;
}
