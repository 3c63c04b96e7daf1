/*
 * Tests the request builders against exact wire bytes: the DLE STX start, command, attribute, two
 * length bytes, payload and a sum byte. Every 0x10 after the start is doubled except the sum. The
 * table test fixes each builder's bytes and buffer size, and the loop test checks the doubling and
 * the sum over many argument values.
 */
#include "device/CommandFrame.h"

#include "tests/device/HexBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One builder, with its expected wire text and the size of the buffer its frame carries.
struct FrameCase {
    const char* name;
    std::function<CommandFrame()> build;
    const char* wire;
    size_t bufferSize;  // the run-time builders hand over their whole working buffer
};

// Only the first `length` bytes go out; the rest of the buffer is unused.
std::vector<uint8_t> sent(const CommandFrame& frame) {
    return std::vector<uint8_t>(frame.bytes.begin(), frame.bytes.begin() + frame.length);
}

}  // namespace

TEST(CommandFrame, BuildersGiveTheWireBytes) {
    // Sums run from the command to the payload, each doubled byte counted once. For ride 3 from
    // page 0: 0x21 + 0x20 + 0x06 + 0x03 + 0x01 = 0x4B. For ack 0x00CC: 0x22 + 0x20 + 0x02 + 0xCC =
    // 0x110, kept as 0x10. The end ack has the same bytes as the ack of LAST_PAGE_NUMBER.
    const FrameCase cases[] = {
        {"version", buildVersionRequest, "10 02 00 20 00 00 20", 7},
        {"free space", buildFreeSpaceRequest, "10 02 02 20 00 00 22", 7},
        {"system info", buildSystemInfoRequest, "10 02 03 20 00 00 23", 7},
        // The command byte 0x10 is doubled and counted once in the sum.
        {"user info", buildUserInfoRequest, "10 02 10 10 20 00 00 30", 8},
        {"ant info", buildAntInfoRequest, "10 02 13 20 00 00 33", 7},
        {"ride summary", buildRideSummaryRequest, "10 02 20 20 00 00 40", 7},
        {"end ack", buildRideDetailEndAck, "10 02 22 20 02 00 FF FF 42", 9},
        {"ride 3 from page 0", [] { return buildRideDetailRequest(3, 0); }, "10 02 21 20 06 00 03 00 01 00 00 00 4B",
         RIDE_DETAIL_REQUEST_MAX_SIZE},
        {"ride 0x1010 from page 0x1010", [] { return buildRideDetailRequest(0x1010, 0x1010); },
         "10 02 21 20 06 00 10 10 10 10 01 00 10 10 10 10 88", RIDE_DETAIL_REQUEST_MAX_SIZE},
        {"ride 0x0210 from page 0x1001", [] { return buildRideDetailRequest(0x0210, 0x1001); },
         "10 02 21 20 06 00 10 10 02 01 00 01 10 10 6B", RIDE_DETAIL_REQUEST_MAX_SIZE},
        {"ack page 0", [] { return buildRideDetailAck(0); }, "10 02 22 20 02 00 00 00 44", RIDE_DETAIL_ACK_MAX_SIZE},
        {"ack page 0x0010", [] { return buildRideDetailAck(0x0010); }, "10 02 22 20 02 00 10 10 00 54",
         RIDE_DETAIL_ACK_MAX_SIZE},
        // A low byte 0x10 is doubled whatever the high byte.
        {"ack page 0x0110", [] { return buildRideDetailAck(0x0110); }, "10 02 22 20 02 00 10 10 01 55",
         RIDE_DETAIL_ACK_MAX_SIZE},
        {"ack page 0x1010", [] { return buildRideDetailAck(0x1010); }, "10 02 22 20 02 00 10 10 10 10 64",
         RIDE_DETAIL_ACK_MAX_SIZE},
        // A sum of 0x10 goes out once.
        {"ack page 0x00CC", [] { return buildRideDetailAck(0x00CC); }, "10 02 22 20 02 00 CC 00 10",
         RIDE_DETAIL_ACK_MAX_SIZE},
        {"ack page 0xFFFF", [] { return buildRideDetailAck(LAST_PAGE_NUMBER); }, "10 02 22 20 02 00 FF FF 42",
         RIDE_DETAIL_ACK_MAX_SIZE},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandFrame frame = c.build();
        const std::vector<uint8_t> wire = hexBytes(c.wire);
        EXPECT_EQ(frame.length, wire.size());
        // Asserted so that a frame whose buffer has the wrong size stops the case before sent()
        // copies its first length bytes.
        ASSERT_EQ(frame.bytes.size(), c.bufferSize);
        EXPECT_EQ(sent(frame), wire);
    }
}

TEST(CommandFrame, RunTimeFramesSumEachArgumentByteOnce) {
    // Every argument pair, checked against the sum over the frame with its doubles removed.
    for (uint32_t value = 0; value <= 0xFFFF; value += 0x0F) {
        const uint16_t word = static_cast<uint16_t>(value);
        // Each value serves as the ack's page and as both the ride and the page of a detail
        // request.
        for (const CommandFrame& frame : {buildRideDetailAck(word), buildRideDetailRequest(word, word)}) {
            std::vector<uint8_t> plain;
            // Starts after DLE STX and stops before the last byte, so the sum byte is never
            // unstuffed and a sum of 0x10 sent once still checks.
            for (size_t i = 2; i + 1 < frame.length; ++i) {
                plain.push_back(frame.bytes[i]);
                // A lone 0x10 inside the frame fails here, because the next byte must repeat it.
                if (frame.bytes[i] == FRAME_DLE) {
                    ASSERT_EQ(frame.bytes[i + 1], FRAME_DLE) << "at " << i << " for " << value;
                    ++i;
                }
            }
            uint8_t sum = 0;
            for (uint8_t byte : plain) sum = static_cast<uint8_t>(sum + byte);
            EXPECT_EQ(frame.bytes[frame.length - 1], sum) << value;
            // plain holds command, attribute, two length bytes and payload, so its size is 4 plus
            // the low length byte. These payloads of 2 and 6 bytes leave the high byte at 0.
            EXPECT_EQ(plain.size(), 4u + plain[2]) << value;
        }
    }
}
