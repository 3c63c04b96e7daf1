/*
 * Builds answer frames with the simulator and reads each one back twice: with readWireAnswer,
 * written from the frame layout alone, and with the system's own frame check through
 * checkedBySystem. The parameterized cases put a doubled 0x10 in each part of a frame. A good
 * frame must come back whole with its command, payload and a matching sum, and a damaged one must
 * still be stuffed correctly while failing on both readers. Two fixed tests pin exact wire bytes
 * and the refusal of a payload the length field cannot state.
 */
#include "simulator/AnswerFrame.h"

#include "tests/simulator/AnswerWire.h"
#include "tests/simulator/SystemCheck.h"

#include "device/FrameFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simulator::buildAnswerFrame;
using simulator::buildDamagedAnswerFrame;

// Bytes that count up from `first` and wrap after 0xFF, so a long run meets 0x10 again every 256
// bytes; counting(3, 0xFE) gives FE FF 00.
std::vector<uint8_t> counting(size_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

struct FrameCase {
    std::string name;
    uint8_t command;
    std::vector<uint8_t> payload;
};

// Doubles in every place a frame can hold them: payload, length bytes, command, and the sum.
std::vector<FrameCase> frameCases() {
    // With attribute 0x20, as in the fixed test below, 0xEF makes the sum 00+20+01+00+EF = 0x110,
    // kept as 0x10. Sixteen payload bytes make the low length byte 0x10, 0x1010 bytes make both
    // length bytes 0x10, and 4098 bytes is a page number plus a 4096-byte page.
    return {
        {"EmptyPayload", 0x00, {}},
        {"PayloadOf0x10", 0x02, {0x10, 0x00, 0x40, 0x00}},
        {"OnlyDoubles", 0x13, {0x10, 0x10, 0x10}},
        {"SumIs0x10", 0x00, {0xEF}},
        {"LengthByteIs0x10", 0x03, std::vector<uint8_t>(0x10, 0xAB)},
        {"CommandIs0x10", 0x10, counting(136, 0)},
        {"LengthIs0x1010", 0x21, counting(0x1010, 0x05)},
        {"RidePage", 0x22, counting(4098, 0x10)},
    };
}

class AnswerFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AnswerFrameTest, ReadsBackWithItsPayloadAndSumOnBothReaders) {
    const FrameCase& c = GetParam();
    const std::vector<uint8_t> wire = buildAnswerFrame(c.command, FRAME_REQUEST_ATTRIBUTE, c.payload);

    const std::optional<WireAnswer> answer = readWireAnswer(wire);
    ASSERT_TRUE(answer);
    EXPECT_EQ(wire.size(), answer->wireLength) << "nothing may follow the sum";
    EXPECT_EQ(c.command, answer->command);
    EXPECT_EQ(FRAME_REQUEST_ATTRIBUTE, answer->attribute);
    EXPECT_EQ(c.payload, answer->payload);
    EXPECT_TRUE(answer->sumMatches());

    const std::optional<std::vector<uint8_t>> checked = checkedBySystem(wire);
    ASSERT_TRUE(checked) << "the system's frame check refused the frame";
    // The frame check leaves the header and payload without the sum, so its length is the header
    // size plus the payload.
    ASSERT_EQ(FRAME_HEADER_SIZE + c.payload.size(), checked->size());
    EXPECT_EQ(c.command, (*checked)[FRAME_COMMAND_OFFSET]);
    EXPECT_EQ(c.payload, std::vector<uint8_t>(checked->begin() + FRAME_PAYLOAD_OFFSET, checked->end()));
}

TEST_P(AnswerFrameTest, DamagedFrameIsRefusedByBothReaders) {
    const FrameCase& c = GetParam();
    const std::vector<uint8_t> wire = buildDamagedAnswerFrame(c.command, FRAME_REQUEST_ATTRIBUTE, c.payload);

    const std::optional<WireAnswer> answer = readWireAnswer(wire);
    ASSERT_TRUE(answer) << "a damaged frame is still stuffed like a good one";
    EXPECT_EQ(wire.size(), answer->wireLength);
    EXPECT_FALSE(answer->sumMatches());
    EXPECT_FALSE(checkedBySystem(wire));
}

INSTANTIATE_TEST_SUITE_P(Frames, AnswerFrameTest, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// The first sum is 02+20+04+00+10+00+40+00 = 0x76. The payload's 0x10 and the second frame's sum
// of 0x10 both go out as 10 10.
TEST(AnswerFrame, WireBytesOfTheDocumentedFrames) {
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x02, 0x02, 0x20, 0x04, 0x00, 0x10, 0x10, 0x00, 0x40, 0x00, 0x76}),
              buildAnswerFrame(0x02, 0x20, {0x10, 0x00, 0x40, 0x00}));
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x02, 0x00, 0x20, 0x01, 0x00, 0xEF, 0x10, 0x10}),
              buildAnswerFrame(0x00, 0x20, {0xEF}));
    // Off by one from 0x0F is 0x10: the wrong sum is doubled like any other.
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x02, 0x00, 0x20, 0x01, 0x00, 0xEE, 0x10, 0x10}),
              buildDamagedAnswerFrame(0x00, 0x20, {0xEE}));
}

// 0x10000 bytes is one more than the 16-bit length can state.
TEST(AnswerFrame, PayloadBeyondTheLengthFieldIsRefused) {
    EXPECT_THROW(buildAnswerFrame(0x00, 0x20, std::vector<uint8_t>(0x10000)), std::length_error);
}

}  // namespace
