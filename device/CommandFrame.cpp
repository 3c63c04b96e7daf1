/*
 * Builds every request frame. The six argument-free requests and the end acknowledgement are
 * constant arrays copied whole, while the ride-detail request and the page acknowledgement are
 * written at run time by RequestWriter. The writer puts the start bytes in unsummed and undoubled,
 * then passes command, attribute, length and payload through putByte, which doubles each 0x10 and
 * adds the byte once to the sum. finish appends the sum and pads to the largest size, and the
 * returned length marks the bytes for the wire.
 */
#include "device/CommandFrame.h"

#include <cstddef>
#include <utility>

CommandFrame::CommandFrame(uint16_t length, std::vector<uint8_t> bytes) : length(length), bytes(std::move(bytes)) {}

namespace {

// The fixed requests, kept exactly as they go on the wire so that what we send can be read here.
const uint8_t VERSION_REQUEST[] = {0x10, 0x02, 0x00, 0x20, 0x00, 0x00, 0x20};
const uint8_t FREE_SPACE_REQUEST[] = {0x10, 0x02, 0x02, 0x20, 0x00, 0x00, 0x22};
const uint8_t SYSTEM_INFO_REQUEST[] = {0x10, 0x02, 0x03, 0x20, 0x00, 0x00, 0x23};
const uint8_t USER_INFO_REQUEST[] = {0x10, 0x02, 0x10, 0x10, 0x20, 0x00, 0x00, 0x30};
const uint8_t ANT_INFO_REQUEST[] = {0x10, 0x02, 0x13, 0x20, 0x00, 0x00, 0x33};
const uint8_t RIDE_SUMMARY_REQUEST[] = {0x10, 0x02, 0x20, 0x20, 0x00, 0x00, 0x40};
const uint8_t RIDE_DETAIL_END_ACK[] = {0x10, 0x02, 0x22, 0x20, 0x02, 0x00, 0xFF, 0xFF, 0x42};

template <size_t N>
CommandFrame fixedFrame(const uint8_t (&frame)[N]) {
    // N is the array's whole wire form, so length equals bytes.size() and no padding follows.
    return CommandFrame(static_cast<uint16_t>(N), std::vector<uint8_t>(frame, frame + N));
}

// Writes a request into a working buffer of its largest size, doubling 0x10 bytes and summing
// each byte once as it goes.
class RequestWriter {
public:
    RequestWriter(uint16_t bufferSize, uint8_t command, uint16_t payloadLength) : m_bufferSize(bufferSize) {
        m_bytes.reserve(bufferSize);
        m_bytes.push_back(FRAME_DLE);
        m_bytes.push_back(FRAME_STX);
        putByte(command);
        putByte(FRAME_REQUEST_ATTRIBUTE);
        putWord(payloadLength);
    }

    void putWord(uint16_t value) {
        putByte(static_cast<uint8_t>(value & 0xFF));
        putByte(static_cast<uint8_t>(value >> 8));
    }

    CommandFrame finish() {
        // Pushed directly rather than through putByte, so a sum of 0x10 goes out once, as requests
        // require.
        m_bytes.push_back(m_sum);
        const uint16_t length = static_cast<uint16_t>(m_bytes.size());
        // The length is taken before padding, so the zero tail never reaches the wire; an
        // acknowledgement of page 0x0005 is 9 bytes in an 11-byte buffer.
        m_bytes.resize(m_bufferSize, 0);
        return CommandFrame(length, std::move(m_bytes));
    }

private:
    void putByte(uint8_t value) {
        m_bytes.push_back(value);
        if (value == FRAME_DLE) m_bytes.push_back(value);
        m_sum = static_cast<uint8_t>(m_sum + value);
    }

    uint16_t m_bufferSize;
    std::vector<uint8_t> m_bytes;
    uint8_t m_sum = 0;
};

// The device expects this fixed word between the ride and the start page.
constexpr uint16_t RIDE_DETAIL_CONSTANT_WORD = 0x0001;
constexpr uint16_t RIDE_DETAIL_PAYLOAD_LENGTH = 6;
constexpr uint16_t RIDE_DETAIL_ACK_PAYLOAD_LENGTH = 2;

}  // namespace

CommandFrame buildVersionRequest() { return fixedFrame(VERSION_REQUEST); }
CommandFrame buildFreeSpaceRequest() { return fixedFrame(FREE_SPACE_REQUEST); }
CommandFrame buildSystemInfoRequest() { return fixedFrame(SYSTEM_INFO_REQUEST); }
CommandFrame buildUserInfoRequest() { return fixedFrame(USER_INFO_REQUEST); }
CommandFrame buildAntInfoRequest() { return fixedFrame(ANT_INFO_REQUEST); }
CommandFrame buildRideSummaryRequest() { return fixedFrame(RIDE_SUMMARY_REQUEST); }

CommandFrame buildRideDetailRequest(uint16_t ride, uint16_t startPage) {
    // The payload length is fixed at 6: ride, constant word and start page, two bytes each,
    // counted before doubling.
    RequestWriter writer(RIDE_DETAIL_REQUEST_MAX_SIZE, CMD_GET_RIDE_DETAIL, RIDE_DETAIL_PAYLOAD_LENGTH);
    writer.putWord(ride);
    writer.putWord(RIDE_DETAIL_CONSTANT_WORD);
    writer.putWord(startPage);
    return writer.finish();
}

CommandFrame buildRideDetailAck(uint16_t page) {
    RequestWriter writer(RIDE_DETAIL_ACK_MAX_SIZE, CMD_RIDE_DETAIL_ACK, RIDE_DETAIL_ACK_PAYLOAD_LENGTH);
    writer.putWord(page);
    return writer.finish();
}

CommandFrame buildRideDetailEndAck() { return fixedFrame(RIDE_DETAIL_END_ACK); }
