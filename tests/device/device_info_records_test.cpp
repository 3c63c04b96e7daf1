/*
 * Tests the decoders of the unit's information answers: firmware version, free space, system
 * information of both models, and user information. Frames are built as the unit builds them.
 * Payloads fill unset bytes with 0xEE and are decoded from exact-size heap copies, so a misplaced
 * read shows up as a wrong value or a sanitizer report. Further tests fix the minimum payload each
 * decoder needs, four ways a frame can fall short of it, and decoding straight from the buffer the
 * frame check leaves.
 */
#include "device/CommandFrame.h"
#include "device/FirmwareVersion.h"
#include "device/FrameCheck.h"
#include "device/FreeSpace.h"
#include "device/SystemInfo.h"
#include "device/UserInfo.h"

#include "tests/device/HexBytes.h"
#include "tests/device/RecordBytes.h"
#include "tests/device/VariantPrint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each fixed-size decoder takes the frame start and the length held, and gives no value when the
// frame cannot be decoded.
typedef std::optional<FB::VariantMap> (*FixedDecoder)(const uint8_t*, uint32_t);

// Wraps the payload in a 6-byte answer header, decodes it, and returns the map under "result", the
// only key expected. On a failed decode it records the failure and returns an empty map, so the
// caller's comparison fails too instead of reading an empty optional.
FB::VariantMap resultOf(FixedDecoder decoder, const std::vector<uint8_t>& payload) {
    const std::optional<FB::VariantMap> decoded = decodeExact(decoder, answerContent(payload));
    EXPECT_TRUE(decoded) << "payload of " << payload.size();
    if (!decoded) return FB::VariantMap();
    EXPECT_EQ(decoded->size(), 1u);
    return decoded->at("result").convert_cast<FB::VariantMap>();
}

// One known value per GPS field: name 0-19, serial 20-23, seven setting bytes ending with the flag
// byte at 30, text 31-35, four compass words 36-43, home altitude 44-47, odometer time 48-51 and
// distance 52-59.
std::vector<uint8_t> gpsSystemPayload() {
    std::vector<uint8_t> payload(SYSTEM_INFO_HEADER_SIZE, 0xEE);
    std::fill(payload.begin(), payload.begin() + 20, 0);
    putText(payload, 0, "Unit Seven");
    putLittleEndian(payload, 20, 4, 0x12345678);
    // The flag byte 0x81 turns on only debugMode and avgMaxBarGraph; its complement 0x7E in the
    // edge test turns on the other six.
    const uint8_t settings[] = {5, 6, 55, 3, 1, 2, 0x81};  // offsets 24 to 30
    std::copy(std::begin(settings), std::end(settings), payload.begin() + 24);
    putText(payload, 31, "abcde");
    putLittleEndian(payload, 36, 2, 0xFFFF);
    putLittleEndian(payload, 38, 2, 0x1234);
    putLittleEndian(payload, 40, 2, 0x0010);
    putLittleEndian(payload, 42, 2, 0x8000);
    // 0xFFFFFFF6 would be -10 if read signed; the expected 4294967286 holds the decoder to an
    // unsigned read.
    putLittleEndian(payload, 44, 4, 0xFFFFFFF6);
    putLittleEndian(payload, 48, 4, 3600);
    // 1 << 32 lies wholly in the upper four bytes, so a decoder reading only 32 bits would give 0.
    putLittleEndian(payload, 52, 8, 1ull << 32);
    return payload;
}

// First-generation layout: serial 0-3, software version at 4, a 16-byte name at 5-20 and the flag
// byte at 30. Bytes 21-29 stay 0xEE and feed no field.
std::vector<uint8_t> firstGenerationSystemPayload() {
    std::vector<uint8_t> payload(SYSTEM_INFO_HEADER_SIZE, 0xEE);
    putLittleEndian(payload, 0, 4, 0x80000000);
    payload[4] = 42;
    std::fill(payload.begin() + 5, payload.begin() + 21, 0);
    putText(payload, 5, "First Unit");
    // 0xF5 gives recordControl and units. The edge case's 0xF0 clears all four flags, so the upper
    // nibble feeds none.
    payload[30] = 0xF5;
    return payload;
}

// Name 0-19, the six settings at 20-25, autoIntervalMode at 37 and systemMode at 132, so 133 bytes
// are the minimum.
std::vector<uint8_t> userPayload() {
    std::vector<uint8_t> payload(140, 0xEE);
    std::fill(payload.begin(), payload.begin() + 20, 0);
    putText(payload, 0, "Rider");
    const uint8_t settings[] = {7, 30, 10, 2, 4, 15};  // offsets 20 to 25
    std::copy(std::begin(settings), std::end(settings), payload.begin() + 20);
    payload[37] = 1;
    // systemMode keeps bit 1 in place: 0xFF & 0x02 gives 2, while 0xFD clears bit 1 and gives 0.
    payload[132] = 0xFF;
    return payload;
}

FB::VariantMap flags(std::initializer_list<std::pair<const char*, bool>> bits) {
    FB::VariantMap map;
    for (const auto& bit : bits) map[bit.first] = bit.second;
    return map;
}

}  // namespace

// The first text is byte 0 in decimal. Each later text joins two bytes in decimal, the later byte
// first: 0C 02 gives "2" then "12", so "212", and FF 00 gives "0255". Bytes after the fifth are
// ignored.
TEST(DeviceInfoRecords, FirmwareVersionJoinsNumbersAsText) {
    const struct {
        const char* payload;
        const char* texts[3];
    } cases[] = {
        {"13 03 00 05 01", {"19", "03", "15"}},
        {"13 0C 02 FF 00", {"19", "212", "0255"}},
        {"12 00 00 00 00", {"18", "00", "00"}},
        {"12 00 00 00 00 AA BB", {"18", "00", "00"}},
    };
    for (const auto& c : cases) {
        const std::optional<FB::VariantMap> decoded =
            decodeExact(decodeFirmwareVersion, answerContent(hexBytes(c.payload)));
        ASSERT_TRUE(decoded) << c.payload;
        const FB::VariantList expected = {std::string(c.texts[0]), std::string(c.texts[1]), std::string(c.texts[2])};
        EXPECT_EQ(*decoded, (FB::VariantMap{{"result", expected}})) << c.payload;
    }
}

// Two little-endian unsigned 16-bit words: 10 00 is 16, and 00 80 stays 32768 rather than going
// negative.
TEST(DeviceInfoRecords, FreeSpaceIsTwoUnsignedNumbers) {
    const FB::VariantMap expected = {{"empty", uint64_t(16)}, {"total", uint64_t(64)}};
    EXPECT_EQ(resultOf(decodeFreeSpace, hexBytes("10 00 40 00")), expected);
    const FB::VariantMap full = {{"empty", uint64_t(65535)}, {"total", uint64_t(0x8000)}};
    EXPECT_EQ(resultOf(decodeFreeSpace, hexBytes("FF FF 00 80")), full);
}

// The expected values carry the types the decoder must give: uint8_t for the setting bytes and
// uint64_t for the wider fields.
TEST(DeviceInfoRecords, GpsSystemInfoHoldsEveryValueInItsType) {
    const FB::VariantMap expected = {
        {"deviceName", std::string("Unit Seven")},
        {"serialNumber", uint64_t(0x12345678)},
        {"lcdContrast", uint8_t(5)},
        {"pressureOffset", uint8_t(6)},
        {"utcOffset", uint8_t(55)},
        {"gpsMinimumSpeed", uint8_t(3)},
        {"currentBikeId", uint8_t(1)},
        {"currentUserId", uint8_t(2)},
        {"flag", flags({{"debugMode", true},
                        {"cadenceSmoothness", false},
                        {"sensorActivateAfterPaired", false},
                        {"powerCalRelatedMenu", false},
                        {"calculatePowerMenu", false},
                        {"setTimeFromGps", false},
                        {"autoTimeZone", false},
                        {"avgMaxBarGraph", true}})},
        {"dummy", std::string("abcde")},
        {"compassOffsetX", uint64_t(65535)},
        {"compassOffsetY", uint64_t(0x1234)},
        {"compassSensorX", uint64_t(0x10)},
        {"compassSensorY", uint64_t(0x8000)},
        {"homeAltitude", uint64_t(4294967286u)},
        {"odometerTime", uint64_t(3600)},
        {"odometerDistance", uint64_t(1) << 32},
    };
    EXPECT_EQ(resultOf(decodeSystemInfoOrvekGps, gpsSystemPayload()), expected);
}

TEST(DeviceInfoRecords, GpsSystemInfoEdgeValues) {
    std::vector<uint8_t> payload = gpsSystemPayload();
    // A name filling its 20 bytes stops at the field's end, not at the serial number's bytes.
    for (size_t i = 0; i < 20; ++i) payload[i] = static_cast<uint8_t>('A' + i);
    // A serial with bit 31 set still reads as 2147483648, unsigned.
    putLittleEndian(payload, 20, 4, 0x80000000);
    payload[30] = 0x7E;
    FB::VariantMap result = resultOf(decodeSystemInfoOrvekGps, payload);
    EXPECT_EQ(result["deviceName"], FB::variant(std::string("ABCDEFGHIJKLMNOPQRST")));
    EXPECT_EQ(result["serialNumber"], FB::variant(uint64_t(2147483648u)));
    EXPECT_EQ(result["flag"], FB::variant(flags({{"debugMode", false},
                                                 {"cadenceSmoothness", true},
                                                 {"sensorActivateAfterPaired", true},
                                                 {"powerCalRelatedMenu", true},
                                                 {"calculatePowerMenu", true},
                                                 {"setTimeFromGps", true},
                                                 {"autoTimeZone", true},
                                                 {"avgMaxBarGraph", false}})));

    // A zero first byte gives an empty name even with letters behind it.
    payload[0] = 0;
    result = resultOf(decodeSystemInfoOrvekGps, payload);
    EXPECT_EQ(result["deviceName"], FB::variant(std::string()));
}

TEST(DeviceInfoRecords, FirstGenerationSystemInfoReadsVersionAndNameBetweenSerialAndFlags) {
    const FB::VariantMap expected = {
        {"serialNumber", uint64_t(2147483648u)},
        {"softwareVersion", uint8_t(42)},
        {"deviceName", std::string("First Unit")},
        {"flag", flags({{"bikesCount", false}, {"recordControl", true}, {"dateFormat", false}, {"units", true}})},
    };
    EXPECT_EQ(resultOf(decodeSystemInfoOrvek, firstGenerationSystemPayload()), expected);

    std::vector<uint8_t> payload = firstGenerationSystemPayload();
    // Upper flag bits show nothing; a 16-byte name ends with its field.
    payload[30] = 0xF0;
    for (size_t i = 5; i < 21; ++i) payload[i] = 'n';
    const FB::VariantMap result = resultOf(decodeSystemInfoOrvek, payload);
    EXPECT_EQ(
        result.at("flag"),
        FB::variant(flags({{"bikesCount", false}, {"recordControl", false}, {"dateFormat", false}, {"units", false}})));
    EXPECT_EQ(result.at("deviceName"), FB::variant(std::string(16, 'n')));
}

TEST(DeviceInfoRecords, UserInfoKeepsSystemModeMaskedNotShifted) {
    const FB::VariantMap expected = {
        {"userName", std::string("Rider")}, {"userId", uint8_t(7)},           {"rideTimeout", uint8_t(30)},
        {"sleepTimeout", uint8_t(10)},      {"language", uint8_t(2)},         {"backlightLevel", uint8_t(4)},
        {"backlightDuration", uint8_t(15)}, {"autoIntervalMode", uint8_t(1)}, {"systemMode", int32_t(2)},
    };
    std::vector<uint8_t> payload = userPayload();
    EXPECT_EQ(resultOf(decodeUserInfo, payload), expected);
    payload[132] = 0xFD;
    EXPECT_EQ(resultOf(decodeUserInfo, payload)["systemMode"], FB::variant(int32_t(0)));
}

// Each size is the byte after the decoder's last field: 31 for first-generation system info, which
// ends at flag byte 30; 60 for GPS, whose distance fills 52-59; and 133 for user info, whose
// systemMode is byte 132.
TEST(DeviceInfoRecords, ShortAnswersCannotBeDecoded) {
    const struct {
        const char* name;
        FixedDecoder decoder;
        uint32_t needed;
    } decoders[] = {
        {"firmware version", decodeFirmwareVersion, 5},
        {"free space", decodeFreeSpace, 4},
        {"GPS system info", decodeSystemInfoOrvekGps, 60},
        {"first-generation system info", decodeSystemInfoOrvek, 31},
        {"user info", decodeUserInfo, 133},
    };
    for (const auto& d : decoders) {
        SCOPED_TRACE(d.name);
        // A full-size payload decodes whatever its byte values.
        const std::vector<uint8_t> whole = answerContent(std::vector<uint8_t>(d.needed, 0x01));
        EXPECT_TRUE(decodeExact(d.decoder, whole));
        // Announced and held one byte short.
        EXPECT_FALSE(decodeExact(d.decoder, answerContent(std::vector<uint8_t>(d.needed - 1, 0x01))));
        // Announced whole, but fewer bytes held.
        EXPECT_FALSE(decodeExact(d.decoder, whole, whole.size() - 1));
        // Held whole, but the frame announces less.
        std::vector<uint8_t> understated = whole;
        // Bytes 4-5 of the answer header hold the payload length.
        putLittleEndian(understated, 4, 2, d.needed - 1);
        EXPECT_FALSE(decodeExact(d.decoder, understated));
        // No payload at all, and not even a whole header.
        EXPECT_FALSE(decodeExact(d.decoder, answerContent({})));
        // Three bytes do not reach the length field.
        EXPECT_FALSE(decodeExact(d.decoder, whole, 3));
    }
}

TEST(DeviceInfoRecords, DecodesWhatTheFrameCheckLeaves) {
    // Free space 16 of 64 sent with its doubled 0x10, straight from the wire through the check.
    std::vector<uint8_t> wire = answerWire(answerContent(hexBytes("10 00 40 00"), CMD_GET_FREE_SPACE));
    // The sum 0x76 counts the doubled 0x10 once: 0x02 + 0x20 + 0x04 + 0x10 + 0x40.
    ASSERT_EQ(wire, hexBytes("10 02 02 20 04 00 10 10 00 40 00 76"));
    uint32_t unstuffedLength = 0;
    ASSERT_TRUE(checkAnswerFrame(static_cast<uint32_t>(wire.size()), wire.data(), &unstuffedLength, FrameLog()));
    // The wire buffer is decoded with the unstuffed length, so the test expects the check to leave
    // the undoubled frame at its front. With the doubles still there, the first payload word would
    // read 0x1010.
    const std::optional<FB::VariantMap> decoded = decodeExact(decodeFreeSpace, wire, unstuffedLength);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (FB::VariantMap{{"result", FB::VariantMap{{"empty", uint64_t(16)}, {"total", uint64_t(64)}}}}));

    // Read while still arriving, one byte short: its last byte happens to sum the rest, and taken
    // as it stands it would read as 4112 of 16384. The check refuses it.
    std::vector<uint8_t> whole = hexBytes("10 02 02 20 04 00 10 10 00 40 86 FC");
    // The cut frame ends on 0x86, which equals the sum taken with the doubled 0x10 counted twice
    // (0x76 + 0x10).
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(checkAnswerFrame(static_cast<uint32_t>(cut.size()), cut.data(), &unstuffedLength, FrameLog()));
    // The whole frame's sum is 0x76 + 0x86 = 0xFC over the undoubled bytes, and its payload 10 00
    // 40 86 reads as 16 of 0x8640 = 34368.
    ASSERT_TRUE(checkAnswerFrame(static_cast<uint32_t>(whole.size()), whole.data(), &unstuffedLength, FrameLog()));
    const std::optional<FB::VariantMap> wholeDecoded = decodeExact(decodeFreeSpace, whole, unstuffedLength);
    ASSERT_TRUE(wholeDecoded);
    EXPECT_EQ(*wholeDecoded,
              (FB::VariantMap{{"result", FB::VariantMap{{"empty", uint64_t(16)}, {"total", uint64_t(34368)}}}}));
}
