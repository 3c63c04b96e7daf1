/*
 * Checks that RequestReader recovers the command, the 0x20 attribute and the payload from the wire
 * bytes of every request the device side builds. The bytes may come in one write, be split at any
 * point into two writes, or hold several frames back to back. Noise, a wrong sum, an undoubled
 * 0x10 data byte and an overlong length are dropped, and the next good frame is still read.
 * rejectedFrames counts the bad frames but not the noise. A reader keeps a partial frame between
 * feed calls and forgets it once a feed comes more than INTER_BYTE_TIMEOUT_MS later, the second
 * argument of feed being that time.
 */
#include "simulator/RequestReader.h"

#include "device/CommandFrame.h"
#include "tests/device/RequestWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simulator::Request;
using simulator::RequestReader;

// Takes a by value and appends b, so calls can be nested to lay several frames end to end in one
// buffer.
std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One builder's frame with the command and decoded payload the reader must report; name becomes
// the test's suffix, so each must be unique.
struct RequestCase {
    std::string name;
    CommandFrame frame;
    uint8_t command;
    std::vector<uint8_t> payload;
};

// Every request the system sends, with the ones whose bytes are doubled or whose sum is 0x10.
std::vector<RequestCase> requestCases() {
    // Payloads come back undoubled and low byte first: buildRideDetailRequest(3, 0) reads as 3, 0,
    // 1, 0, 0, 0, and with 0x1010 each 0x10 goes twice on the wire yet appears once here.
    return {
        {"Version", buildVersionRequest(), CMD_GET_VERSION, {}},
        {"FreeSpace", buildFreeSpaceRequest(), CMD_GET_FREE_SPACE, {}},
        {"SystemInfo", buildSystemInfoRequest(), CMD_GET_SYSTEM_INFO, {}},
        {"UserInfoWithDoubledCommand", buildUserInfoRequest(), CMD_GET_USER_INFO, {}},
        {"AntInfo", buildAntInfoRequest(), CMD_GET_ANT_INFO, {}},
        {"RideSummary", buildRideSummaryRequest(), CMD_GET_RIDE_SUMMARY, {}},
        {"RideDetail", buildRideDetailRequest(3, 0), CMD_GET_RIDE_DETAIL, {3, 0, 1, 0, 0, 0}},
        {"RideDetailAllDoubled",
         buildRideDetailRequest(0x1010, 0x1010),
         CMD_GET_RIDE_DETAIL,
         {0x10, 0x10, 1, 0, 0x10, 0x10}},
        {"AckOfPage0x0110", buildRideDetailAck(0x0110), CMD_RIDE_DETAIL_ACK, {0x10, 0x01}},
        {"AckWithSum0x10SentOnce", buildRideDetailAck(0x00CC), CMD_RIDE_DETAIL_ACK, {0xCC, 0x00}},
        {"EndAck", buildRideDetailEndAck(), CMD_RIDE_DETAIL_ACK, {0xFF, 0xFF}},
    };
}

class RequestReaderTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestReaderTest, ReadsTheRequestTheSystemBuilds) {
    const RequestCase& c = GetParam();
    RequestReader reader;
    const std::vector<Request> requests = reader.feed(wireOf(c.frame), 0.0);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.command, requests[0].command);
    EXPECT_EQ(0x20, requests[0].attribute);
    EXPECT_EQ(c.payload, requests[0].payload);
    EXPECT_EQ(0u, reader.rejectedFrames());
}

TEST_P(RequestReaderTest, ReadsTheRequestCutAnywhereIntoTwoWrites) {
    const RequestCase& c = GetParam();
    const std::vector<uint8_t> wire = wireOf(c.frame);
    // Every cut from 1 to size - 1 leaves both writes non-empty, including cuts between the two
    // bytes of a doubled 0x10, and a fresh reader per cut keeps one cut's state out of the next.
    for (size_t cut = 1; cut < wire.size(); ++cut) {
        RequestReader reader;
        EXPECT_TRUE(reader.feed(std::vector<uint8_t>(wire.begin(), wire.begin() + cut), 0.0).empty()) << cut;
        // This test needs the 1.0 gap to stay within the timeout, so the first half is kept.
        const std::vector<Request> requests = reader.feed(std::vector<uint8_t>(wire.begin() + cut, wire.end()), 1.0);
        ASSERT_EQ(1u, requests.size()) << "cut after " << cut;
        EXPECT_EQ(c.payload, requests[0].payload);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestReaderTest, ::testing::ValuesIn(requestCases()),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

TEST(RequestReader, SeveralRequestsInOneWriteComeOutInOrder) {
    RequestReader reader;
    // The ack's sum 0x10 is followed at once by the next frame's 10 02.
    const std::vector<Request> requests = reader.feed(
        join(join(wireOf(buildRideDetailAck(0x00CC)), wireOf(buildUserInfoRequest())), wireOf(buildRideDetailEndAck())),
        0.0);
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(CMD_RIDE_DETAIL_ACK, requests[0].command);
    EXPECT_EQ(CMD_GET_USER_INFO, requests[1].command);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF}), requests[2].payload);
}

TEST(RequestReader, WrongSumAndNoiseAreDroppedAndTheNextFrameIsRead) {
    RequestReader reader;
    // Raising the last byte by one spoils the sum; only this frame, not the noise before it, is
    // counted as rejected.
    std::vector<uint8_t> bad = wireOf(buildRideDetailAck(5));
    bad.back() = static_cast<uint8_t>(bad.back() + 1);
    const std::vector<uint8_t> noise = {0x00, 0x10, 0x55, 0x02};
    const std::vector<Request> requests = reader.feed(join(join(noise, bad), wireOf(buildVersionRequest())), 0.0);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(CMD_GET_VERSION, requests[0].command);
    EXPECT_EQ(1u, reader.rejectedFrames());
}

TEST(RequestReader, UndoubledDataByteOrOverlongLengthIsRejected) {
    RequestReader reader;
    // 0x10 as the ack's page byte, sent once.
    EXPECT_TRUE(reader.feed({0x10, 0x02, 0x22, 0x20, 0x02, 0x00, 0x10, 0x00, 0x54}, 0.0).empty());
    // The count reaches 2 from these six bytes alone, so the reader rejects this frame without
    // waiting for the length it declares.
    EXPECT_TRUE(reader.feed({0x10, 0x02, 0x00, 0x20, 0xFF, 0x00}, 10.0).empty());
    EXPECT_EQ(2u, reader.rejectedFrames());
    ASSERT_EQ(1u, reader.feed(wireOf(buildAntInfoRequest()), 20.0).size());
}

TEST(RequestReader, HalfFrameLeftForLongerThanTheTimeoutIsForgotten) {
    const std::vector<uint8_t> wire = wireOf(buildRideDetailRequest(1, 2));
    RequestReader reader;
    reader.feed(std::vector<uint8_t>(wire.begin(), wire.begin() + 5), 0.0);
    // Much later a whole new request arrives: the stale half must not swallow it.
    const std::vector<Request> requests = reader.feed(wire, RequestReader::INTER_BYTE_TIMEOUT_MS + 1.0);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 1, 0, 2, 0}), requests[0].payload);
}

}  // namespace
