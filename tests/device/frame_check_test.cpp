#include "device/FrameCheck.h"

#include "tests/device/AnswerFrames.h"
#include "tests/device/HexBytes.h"
#include "tests/device/VariantPrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the check on an exact-size heap copy, so that any read or write past the received bytes
// is an overflow the address sanitizer reports.
struct CheckRun {
    bool verdict = false;
    uint32_t unstuffedLength = 0;
    std::vector<uint8_t> buffer;
    std::vector<FB::VariantList> lines;
};

CheckRun runCheck(const std::vector<uint8_t>& received) {
    CheckRun run;
    const uint32_t length = static_cast<uint32_t>(received.size());
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
    std::copy(received.begin(), received.end(), block.get());
    run.unstuffedLength = 0xDEADBEEF;
    run.verdict = checkAnswerFrame(length, block.get(), &run.unstuffedLength,
                                   [&run](const FB::VariantList& parts) { run.lines.push_back(parts); });
    run.buffer.assign(block.get(), block.get() + length);
    return run;
}

FB::VariantList sumLine(uint8_t expected, uint8_t sum) {
    return FB::variant_list_of("check II: ")(expected)(" ?= ")(sum);
}

FB::VariantList lengthLine(uint16_t payloadLength, uint32_t received) {
    return FB::variant_list_of("check I: wrong length of buffer; dataLength=")(payloadLength)(", bytesReceived=")(
        received);
}

std::vector<uint8_t> countingPayload(uint8_t count) {
    std::vector<uint8_t> payload;
    for (uint8_t i = 1; i <= count; ++i) payload.push_back(i);
    return payload;
}

struct CheckCase {
    std::string name;
    std::vector<uint8_t> received;
    bool verdict;
    std::vector<uint8_t> unstuffed;  // header and payload after a true verdict
    std::vector<FB::VariantList> lines;
};

}  // namespace

TEST(FrameCheck, AnswersAsTheDeviceSendsThem) {
    // A length byte 0x10 doubled in the header: the payload moves back to offset 6.
    const std::vector<uint8_t> long16 = answerContent(countingPayload(16));
    const std::vector<CheckCase> cases = {
        {"empty payload", hexBytes("10 02 00 20 00 00 20"), true, hexBytes("10 02 00 20 00 00"), {sumLine(0x20, 0x20)}},
        {"nothing doubled",
         hexBytes("10 02 00 20 05 00 12 01 02 03 04 41"),
         true,
         hexBytes("10 02 00 20 05 00 12 01 02 03 04"),
         {sumLine(0x41, 0x41)}},
        {"payload byte doubled",
         hexBytes("10 02 00 20 01 00 10 10 31"),
         true,
         hexBytes("10 02 00 20 01 00 10"),
         {sumLine(0x31, 0x31)}},
        {"two payload bytes doubled",
         hexBytes("10 02 00 20 02 00 10 10 10 10 42"),
         true,
         hexBytes("10 02 00 20 02 00 10 10"),
         {sumLine(0x42, 0x42)}},
        {"length byte doubled", answerWire(long16), true, long16, {sumLine(answerSum(long16), answerSum(long16))}},
        {"sum doubled",
         hexBytes("10 02 00 20 01 00 EF 10 10"),
         true,
         hexBytes("10 02 00 20 01 00 EF"),
         {sumLine(0x10, 0x10)}},
        {"sum 0x10 sent once",
         hexBytes("10 02 00 20 01 00 EF 10"),
         true,
         hexBytes("10 02 00 20 01 00 EF"),
         {sumLine(0x10, 0x10)}},
        // Once a byte is doubled, a lone 0x10 at the end is a doubled sum whose second half is
        // still to come.
        {"payload doubled, sum 0x10 once", hexBytes("10 02 00 20 02 00 10 10 DE 10"), false, {}, {lengthLine(2, 10)}},
        {"payload and sum doubled",
         hexBytes("10 02 00 20 02 00 10 10 DE 10 10"),
         true,
         hexBytes("10 02 00 20 02 00 10 DE"),
         {sumLine(0x10, 0x10)}},
        {"any start, command and attribute",
         hexBytes("AA BB 7E 01 01 00 05 85"),
         true,
         hexBytes("AA BB 7E 01 01 00 05"),
         {sumLine(0x85, 0x85)}},
        {"sum mismatch", hexBytes("10 02 00 20 00 00 21"), false, {}, {sumLine(0x21, 0x20)}},
        {"six bytes", hexBytes("10 02 00 20 00 00"), false, {}, {}},
        {"length beyond what arrived", hexBytes("10 02 00 20 09 00 00"), false, {}, {lengthLine(9, 7)}},
        // Bytes behind a frame are added up with it, and the last byte received is the sum.
        {"byte behind the frame", hexBytes("10 02 00 20 00 00 20 33"), false, {}, {sumLine(0x33, 0x40)}},
        {"byte behind the frame that sums it",
         hexBytes("10 02 00 20 00 00 20 40"),
         true,
         hexBytes("10 02 00 20 00 00"),
         {sumLine(0x40, 0x40)}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = runCheck(c.received);
        EXPECT_EQ(run.verdict, c.verdict);
        EXPECT_EQ(run.lines, c.lines);
        if (!c.verdict) continue;
        ASSERT_EQ(run.unstuffedLength, c.unstuffed.size());
        EXPECT_EQ(std::vector<uint8_t>(run.buffer.begin(), run.buffer.begin() + run.unstuffedLength), c.unstuffed);
    }
}

TEST(FrameCheck, FramesCutShortAreDamagedEvenWhenTheSumMatches) {
    const std::vector<CheckCase> cases = {
        // Each of these adds up to its last byte: only the length shows the damage.
        {"payload missing, nothing doubled", hexBytes("10 02 00 20 05 00 01 02 03 2B"), false, {}, {lengthLine(5, 10)}},
        {"payload missing behind doubles",
         hexBytes("10 02 00 20 03 00 10 10 10 10 43"),
         false,
         {},
         {lengthLine(3, 11)}},
        {"doubled attribute, payload missing",
         hexBytes("10 02 00 10 10 05 00 01 02 03 04 2F"),
         false,
         {},
         {lengthLine(5, 12)}},
        // As many bytes as an un-stuffed frame, but a doubled pair among them stands for one.
        {"pair counted twice, sum missing", hexBytes("10 02 00 20 02 00 10 10 42"), false, {}, {lengthLine(2, 9)}},
        {"free-space answer short of its sum",
         hexBytes("10 02 02 20 04 00 10 10 00 40 86"),
         false,
         {},
         {lengthLine(4, 11)}},
        // Every 0x10 past the start bytes comes doubled: a lone one is damage, wherever it sits.
        {"lone 0x10 as the command", hexBytes("10 02 10 00 20 10 00 00 00 40"), false, {}, {}},
        {"lone 0x10 in the payload", hexBytes("10 02 00 20 02 00 10 05 37"), false, {}, {}},
        // The header itself does not complete within the bytes received.
        {"header cut after doubles", hexBytes("10 02 10 10 20 10 10"), false, {}, {}},
        {"lone 0x10 in the header", hexBytes("10 02 10 20 00 00 00 30"), false, {}, {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = runCheck(c.received);
        EXPECT_EQ(run.verdict, c.verdict);
        EXPECT_EQ(run.lines, c.lines);
    }
}

TEST(FrameCheck, WorksWithoutLogOrLengthOut) {
    std::vector<uint8_t> frame = hexBytes("10 02 00 20 01 00 10 10 31");
    EXPECT_TRUE(checkAnswerFrame(static_cast<uint32_t>(frame.size()), frame.data(), nullptr, FrameLog()));
    frame = hexBytes("10 02 00 20 09 00 00");
    EXPECT_FALSE(checkAnswerFrame(static_cast<uint32_t>(frame.size()), frame.data(), nullptr, FrameLog()));
}

TEST(FrameCheck, EveryStuffedAnswerComesBackWholeAndNoPartOfItPasses) {
    // Payloads of every length up to 299, rich in 0x10, so doubles fall on length, payload and
    // sum bytes alike. The whole frame passes; what arrived of it before its end never does.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byteValue(0, 3);
    const uint8_t choices[] = {0x10, 0x10, 0x00, 0xEF};
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<uint8_t> payload(static_cast<size_t>(round % 300));
        for (uint8_t& byte : payload) byte = choices[byteValue(random)];
        const std::vector<uint8_t> content = answerContent(payload, choices[byteValue(random)]);
        const uint8_t sum = answerSum(content);
        const std::vector<uint8_t> wire = answerWire(content);

        const CheckRun run = runCheck(wire);
        ASSERT_TRUE(run.verdict);
        ASSERT_EQ(run.lines, std::vector<FB::VariantList>{sumLine(sum, sum)});
        ASSERT_EQ(run.unstuffedLength, content.size());
        ASSERT_TRUE(std::equal(content.begin(), content.end(), run.buffer.begin()));

        // A frame without doubles may carry a 0x10 sum once: without its double nothing is lost.
        const bool onlySumDoubled = sum == FRAME_DLE && wire.size() == content.size() + 2;
        for (size_t cut = 0; cut < wire.size(); ++cut) {
            const CheckRun part = runCheck(std::vector<uint8_t>(wire.begin(), wire.begin() + cut));
            if (onlySumDoubled && cut + 1 == wire.size()) {
                ASSERT_TRUE(part.verdict);
                ASSERT_TRUE(std::equal(content.begin(), content.end(), part.buffer.begin()));
                continue;
            }
            ASSERT_FALSE(part.verdict) << "first " << cut << " bytes";
            // Too short to judge, or judged short: never a sum compared over a part of the frame.
            if (!part.lines.empty()) {
                ASSERT_EQ(part.lines, std::vector<FB::VariantList>{lengthLine(static_cast<uint16_t>(payload.size()),
                                                                              uint32_t(cut))})
                    << "first " << cut << " bytes";
            }
        }
    }
}

TEST(FrameCheck, DamagedAnswersNeverLeadPastTheBytesReceived) {
    // Every cut and every single damaged byte of a few answers: the check stays inside the
    // received bytes, and a true verdict never announces more bytes than lie before the sum.
    const std::vector<std::vector<uint8_t>> payloads = {
        {}, hexBytes("10"), hexBytes("10 10 DE"), countingPayload(16), std::vector<uint8_t>(20, 0x10)};
    const uint8_t damage[] = {0x00, 0x10, 0xFF};
    for (const std::vector<uint8_t>& payload : payloads) {
        const std::vector<uint8_t> wire = answerWire(answerContent(payload, 0x10));
        for (size_t cut = 0; cut <= wire.size(); ++cut) {
            for (size_t at = 0; at <= cut; ++at) {
                for (uint8_t value : damage) {
                    std::vector<uint8_t> received(wire.begin(), wire.begin() + cut);
                    if (at < cut) received[at] = value;
                    const CheckRun run = runCheck(received);
                    if (!run.verdict) continue;
                    EXPECT_GE(run.unstuffedLength, FRAME_HEADER_SIZE);
                    EXPECT_LT(run.unstuffedLength, received.size());
                }
            }
        }
    }
}
