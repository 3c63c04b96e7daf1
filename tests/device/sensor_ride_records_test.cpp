/*
 * Tests the decoders that turn a device answer frame into a list of ANT sensor records or
 * ride-summary records, for the GPS model and for the first-generation model. Each test builds a
 * payload from hex text or from padded records and wraps it in a frame with answerContent. It runs
 * one ListDecoder through decodeExact and compares the single "result" list with expected maps.
 * The last two tests vary the announced payload length and the number of bytes handed over. They
 * check that only whole records lying inside both limits are returned.
 */
#include "device/AntSensors.h"
#include "device/RideSummaries.h"

#include "tests/device/HexBytes.h"
#include "tests/device/RecordBytes.h"
#include "tests/device/VariantPrint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The one signature all four decoders share: the frame bytes and how many of them were received,
// returning a map.
typedef FB::VariantMap (*ListDecoder)(const uint8_t*, uint32_t);

// Taking frameLength apart from the frame lets a test hand over fewer bytes than the frame holds,
// as if a receive stopped early. The decoded map must hold exactly one entry, "result". at()
// throws if that key is absent, which fails the test instead of yielding an empty list.
FB::VariantList recordsOf(ListDecoder decoder, const std::vector<uint8_t>& frame, size_t frameLength) {
    const FB::VariantMap decoded = decodeExact(decoder, frame, frameLength);
    EXPECT_EQ(decoded.size(), 1u);
    return decoded.at("result").convert_cast<FB::VariantList>();
}

// For whole payloads: the frame is built here and every byte of it is decoded.
FB::VariantList recordsOf(ListDecoder decoder, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> frame = answerContent(payload);
    return recordsOf(decoder, frame, frame.size());
}

// A record of `size` bytes from hex text, padded with `fill`.
std::vector<uint8_t> record(size_t size, const char* hex, uint8_t fill = 0) {
    std::vector<uint8_t> bytes = hexBytes(hex);
    // Pads with fill up to size, or cuts hex text longer than size, so every record has the exact
    // width the decoder steps by.
    bytes.resize(size, fill);
    return bytes;
}

// Lays records back to back in the given order, as the decoder reads them from one payload.
std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> records) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

}  // namespace

TEST(SensorRecords, GpsSensorsInTheirTypes) {
    // A 28-byte GPS sensor record, as the expected maps show: byte 0 type, bytes 1 to 20 name,
    // byte 21 flag, then 16-bit little-endian fields at 22, 24 and 26.
    std::vector<uint8_t> named = record(28, "78");
    putText(named, 1, "Power 7");
    named[21] = 0xFF;  // only bit 0 counts
    putLittleEndian(named, 22, 2, 0x1234);
    putLittleEndian(named, 24, 2, 2096);
    // 0xFFF6 comes back as 65526, so powerOffset is read unsigned, not as -10.
    putLittleEndian(named, 26, 2, 0xFFF6);
    // The fill 0x7E makes every 16-bit field read 0x7E7E, and 0xFE at byte 21 has bit 0 clear,
    // giving false.
    std::vector<uint8_t> fullName = record(28, "0B", 0x7E);
    // All 20 name bytes are letters with no terminator, and the decoded name stops at 20
    // characters rather than running into byte 21.
    for (size_t i = 1; i <= 20; ++i) fullName[i] = static_cast<uint8_t>('a' + i - 1);
    fullName[21] = 0xFE;
    // Byte 1 is zero, so the name is empty although letters follow it. The fill 0x01 gives 0x0101
    // in each field and an odd flag byte, which reads as true.
    std::vector<uint8_t> emptyName = record(28, "00 00 41 42", 0x01);

    const FB::VariantList expected = {
        FB::VariantMap{{"deviceType", uint8_t(0x78)},
                       {"deviceName", std::string("Power 7")},
                       {"powerAutoZeroSetting", true},
                       {"deviceId", uint64_t(0x1234)},
                       {"wheelCircumference", uint64_t(2096)},
                       {"powerOffset", uint64_t(65526)}},
        FB::VariantMap{{"deviceType", uint8_t(0x0B)},
                       {"deviceName", std::string("abcdefghijklmnopqrst")},
                       {"powerAutoZeroSetting", false},
                       {"deviceId", uint64_t(0x7E7E)},
                       {"wheelCircumference", uint64_t(0x7E7E)},
                       {"powerOffset", uint64_t(0x7E7E)}},
        FB::VariantMap{{"deviceType", uint8_t(0)},
                       {"deviceName", std::string()},
                       {"powerAutoZeroSetting", true},
                       {"deviceId", uint64_t(0x0101)},
                       {"wheelCircumference", uint64_t(0x0101)},
                       {"powerOffset", uint64_t(0x0101)}},
    };
    EXPECT_EQ(recordsOf(decodeAntSensorsOrvekGps, joined({named, fullName, emptyName})), expected);
}

// Two 13-byte records. In the first, 01 gives true, 01 02 gives powerId 0x0201 and 30 08 gives
// 2096. FF FF gives zeroOffset 65535: it lands in an int64_t but is not sign-extended. In the
// second, FE has bit 0 clear, giving false, and 00 80 gives zeroOffset 32768.
TEST(SensorRecords, FirstGenerationSensorsKeepZeroOffsetUnsigned) {
    const FB::VariantList expected = {
        FB::VariantMap{{"bikerSensorType", true},
                       {"powerId", uint64_t(0x0201)},
                       {"wheelCircumference", uint64_t(2096)},
                       {"zeroOffset", int64_t(65535)},
                       {"speedComboId", uint64_t(0x0010)},
                       {"cadenceId", uint64_t(0x8000)},
                       {"heartRateId", uint64_t(0xFFFF)}},
        FB::VariantMap{{"bikerSensorType", false},
                       {"powerId", uint64_t(0)},
                       {"wheelCircumference", uint64_t(0)},
                       {"zeroOffset", int64_t(32768)},
                       {"speedComboId", uint64_t(0)},
                       {"cadenceId", uint64_t(0)},
                       {"heartRateId", uint64_t(0)}},
    };
    const std::vector<uint8_t> payload =
        hexBytes("01 01 02 30 08 FF FF 10 00 00 80 FF FF   FE 00 00 00 00 00 80 00 00 00 00 00 00");
    EXPECT_EQ(recordsOf(decodeAntSensorsOrvek, payload), expected);
}

// 20-byte GPS records: six BCD start bytes, a 4-byte duration, an 8-byte distance and a 2-byte
// block count. 0x1A is still converted digit by digit, 1 * 10 + 10 = 20. The second record's
// distance bytes put a 1 in byte 4, giving 1 << 32, which shows all eight bytes are read.
TEST(RideSummaryRecords, GpsStartIsBcdAndDistanceEightBytes) {
    const FB::VariantList expected = {
        FB::VariantMap{{"startSeconds", int32_t(59)},
                       {"startMinutes", int32_t(20)},
                       {"startHour", int32_t(9)},
                       {"startDay", int32_t(14)},
                       {"startMonth", int32_t(3)},
                       {"startYear", int32_t(14)},
                       {"rideDuration", uint64_t(4294967295u)},
                       {"rideDistance", uint64_t(10000)},
                       {"detailDataBlocks", uint64_t(12)}},
        FB::VariantMap{{"startSeconds", int32_t(0)},
                       {"startMinutes", int32_t(0)},
                       {"startHour", int32_t(23)},
                       {"startDay", int32_t(31)},
                       {"startMonth", int32_t(12)},
                       {"startYear", int32_t(99)},
                       {"rideDuration", uint64_t(1)},
                       {"rideDistance", uint64_t(1) << 32},
                       {"detailDataBlocks", uint64_t(0x1010)}},
    };
    const std::vector<uint8_t> payload = joined({
        hexBytes("59 1A 09 14 03 14  FF FF FF FF  10 27 00 00 00 00 00 00  0C 00"),
        hexBytes("00 00 23 31 12 99  01 00 00 00  00 00 00 00 01 00 00 00  10 10"),
    });
    EXPECT_EQ(recordsOf(decodeRideSummariesOrvekGps, payload), expected);
}

// A 16-byte first-generation record: the start bytes come back unchanged as uint8_t (0x59 stays
// 0x59), and 00 00 00 80 reads unsigned as 2147483648.
TEST(RideSummaryRecords, FirstGenerationStartIsPlainAndDistanceFourBytes) {
    const FB::VariantList expected = {
        FB::VariantMap{{"startSeconds", uint8_t(0x59)},
                       {"startMinutes", uint8_t(0x1A)},
                       {"startHour", uint8_t(9)},
                       {"startDay", uint8_t(14)},
                       {"startMonth", uint8_t(3)},
                       {"startYear", uint8_t(14)},
                       {"rideDuration", uint64_t(3600)},
                       {"rideDistance", uint64_t(2147483648u)},
                       {"detailDataBlocks", uint64_t(3)}},
    };
    const std::vector<uint8_t> payload = hexBytes("59 1A 09 0E 03 0E  10 0E 00 00  00 00 00 80  03 00");
    EXPECT_EQ(recordsOf(decodeRideSummariesOrvek, payload), expected);
}

// Worked counts: 41 bytes hold 2 GPS summaries of 20 bytes and 2 first-generation summaries of 16
// bytes. 27 bytes are short of one 28-byte GPS sensor. 26 bytes hold two 13-byte sensors. 0x7FFF
// is 32767 bytes, 1170 whole 28-byte records with 7 bytes left over. Announced lengths of 0x8000
// and 0xFFFF yield no records here.
TEST(RecordLists, CountOnlyWholeRecordsWithinTheAnnouncedLength) {
    const struct {
        const char* name;
        ListDecoder decoder;
        uint16_t announced;
        size_t count;
    } cases[] = {
        {"GPS summaries, empty", decodeRideSummariesOrvekGps, 0, 0},
        {"GPS summaries, 41 bytes", decodeRideSummariesOrvekGps, 41, 2},
        {"first-generation summaries, 41 bytes", decodeRideSummariesOrvek, 41, 2},
        {"GPS sensors, short of one record", decodeAntSensorsOrvekGps, 27, 0},
        {"first-generation sensors, 26 bytes", decodeAntSensorsOrvek, 26, 2},
        {"GPS sensors, 0x7FFF bytes", decodeAntSensorsOrvekGps, 0x7FFF, 1170},
        {"GPS sensors, 0x8000 bytes", decodeAntSensorsOrvekGps, 0x8000, 0},
        {"first-generation summaries, 0xFFFF bytes", decodeRideSummariesOrvek, 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        // The payload holds all it announces: only the length decides.
        const std::vector<uint8_t> frame = answerContent(std::vector<uint8_t>(c.announced, 0x30));
        EXPECT_EQ(recordsOf(c.decoder, frame, frame.size()).size(), c.count) << c.name;
    }
}

// Runs the same truncation cases for every decoder, with sizes[d] matching decoders[d] entry by
// entry.
TEST(RecordLists, RecordsNotWhollyReceivedAreLeftOut) {
    const ListDecoder decoders[] = {decodeAntSensorsOrvekGps, decodeAntSensorsOrvek, decodeRideSummariesOrvekGps,
                                    decodeRideSummariesOrvek};
    const size_t sizes[] = {ANT_SENSOR_SIZE_ORVEK_GPS, ANT_SENSOR_SIZE_ORVEK, RIDE_SUMMARY_SIZE_ORVEK_GPS,
                            RIDE_SUMMARY_SIZE_ORVEK};
    for (size_t d = 0; d < 4; ++d) {
        const size_t size = sizes[d];
        // Three records announced; the frame given ends inside the third.
        const std::vector<uint8_t> frame = answerContent(std::vector<uint8_t>(3 * size, 0x31));
        // One byte short of three records still gives the first two, and so does a frame that
        // stops exactly after two.
        EXPECT_EQ(recordsOf(decoders[d], frame, FRAME_HEADER_SIZE + 3 * size - 1).size(), 2u) << size;
        EXPECT_EQ(recordsOf(decoders[d], frame, FRAME_HEADER_SIZE + 2 * size).size(), 2u) << size;
        EXPECT_EQ(recordsOf(decoders[d], frame, FRAME_HEADER_SIZE).size(), 0u) << size;
        // Not even the length field was kept.
        EXPECT_EQ(recordsOf(decoders[d], frame, 4).size(), 0u) << size;
        // Bytes beyond the announced payload are never taken for records.
        std::vector<uint8_t> understated = frame;
        // Writes size into the 16-bit length field at frame offset 4, so the frame still carries
        // three records but announces only one.
        putLittleEndian(understated, 4, 2, size);
        EXPECT_EQ(recordsOf(decoders[d], understated, understated.size()).size(), 1u) << size;
    }
}
