/*
 * Drives fit::Encode, which writes FIT messages to a stream, and checks the result three ways:
 * byte for byte, through the outside checker, and through the test walker. Open binds a stream and
 * starts a fresh file. Write adds a message, sending a definition first only when the last one for
 * that message does not cover it. Close rewrites the header's data size and the file CRC, so the
 * stream must be readable too. The fixture gives each test a file in a temporary directory with
 * the writer already open on it.
 */
#include "platform/fit/Encode.h"
#include "platform/fit/ActivityMesg.h"
#include "platform/fit/DeviceInfoMesg.h"
#include "platform/fit/DeviceSettingsMesg.h"
#include "platform/fit/EventMesg.h"
#include "platform/fit/FileIdMesg.h"
#include "platform/fit/LapMesg.h"
#include "platform/fit/RecordMesg.h"
#include "platform/fit/SessionMesg.h"
#include "platform/fit/SoftwareMesg.h"

#include "tests/platform/fit/support/FitCheck.h"
#include "tests/platform/fit/support/FitWalker.h"
#include "tests/platform/fit/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using testsupport::runFitCheck;
using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;

// A file on disk, open for the writer, and the writer itself.
class FitEncodeFile : public ::testing::Test {
protected:
    // The file is opened for reading as well as writing, and truncated, because Close reads the
    // file back to finish it; on a write-only stream Close fails, as a later test shows.
    void SetUp() override {
        stream.open(file, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        encode.Open(stream);
    }
    // Close runs before the stream is closed, so the bytes Close rewrites reach the file that
    // readFileBytes reads afterwards.
    bool closeFile() {
        const bool closed = encode.Close();
        stream.close();
        return closed;
    }

    // dir comes before file because members are built in declaration order and file's initializer
    // asks dir for a path.
    TempDir dir;
    const std::string file = dir.file("test.fit");
    std::fstream stream;
    fit::Encode encode;
};

fit::RecordMesg record(uint32_t timestamp, uint8_t heartRate) {
    fit::RecordMesg mesg;
    mesg.SetTimestamp(timestamp);
    mesg.SetHeartRate(heartRate);
    return mesg;
}

// The file below was worked out by hand from the published format; its CRCs by a bitwise CRC.
// It shows: definitions only when the kind of message changes or a field is not covered, a field
// the message lacks written as invalid, text padded to its definition, and the header's data size
// and CRC rewritten by Close.
TEST_F(FitEncodeFile, WritesTheFileByteForByte) {
    fit::FileIdMesg fileId;
    fileId.SetManufacturer(9);
    fileId.SetProduct(1);
    fileId.SetTimeCreated(1000000000);
    encode.Write(fileId);

    // This record's definition holds timestamp, heart rate and speed, which covers the next
    // record; the fields that record lacks are written as invalid.
    fit::RecordMesg first;
    first.SetTimestamp(1000000001);
    first.SetHeartRate(120);
    first.SetSpeed(2.5f);
    encode.Write(first);
    fit::RecordMesg heartRateOnly;  // covered by the definition above
    heartRateOnly.SetHeartRate(121);
    encode.Write(heartRateOnly);
    fit::RecordMesg withCadence;  // cadence is new: a fresh definition
    withCadence.SetTimestamp(1000000003);
    withCadence.SetCadence(90);
    encode.Write(withCadence);

    fit::SoftwareMesg software;
    software.SetPartNumber(L"1.0");
    encode.Write(software);
    software.SetPartNumber(L"1.0.1.8");  // longer text than the definition holds
    encode.Write(software);
    software.SetPartNumber(L"1");
    encode.Write(software);

    ASSERT_TRUE(closeFile());
    EXPECT_EQ(encode.getDataSize(), 114u);

    const Bytes expected = {
        0x0E, 0x10, 0xBC, 0x02, 0x72, 0x00, 0x00, 0x00, 0x2E, 0x46, 0x49, 0x54, 0x3B, 0x30, 0x40, 0x00, 0x00,
        0x00, 0x00, 0x03, 0x01, 0x02, 0x84, 0x02, 0x02, 0x84, 0x04, 0x04, 0x86, 0x00, 0x09, 0x00, 0x01, 0x00,
        0x00, 0xCA, 0x9A, 0x3B, 0x40, 0x00, 0x00, 0x14, 0x00, 0x03, 0xFD, 0x04, 0x86, 0x03, 0x01, 0x02, 0x06,
        0x02, 0x84, 0x00, 0x01, 0xCA, 0x9A, 0x3B, 0x78, 0xC4, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x79, 0xFF,
        0xFF, 0x40, 0x00, 0x00, 0x14, 0x00, 0x02, 0xFD, 0x04, 0x86, 0x04, 0x01, 0x02, 0x00, 0x03, 0xCA, 0x9A,
        0x3B, 0x5A, 0x40, 0x00, 0x00, 0x23, 0x00, 0x01, 0x05, 0x04, 0x07, 0x00, 0x31, 0x2E, 0x30, 0x00, 0x40,
        0x00, 0x00, 0x23, 0x00, 0x01, 0x05, 0x08, 0x07, 0x00, 0x31, 0x2E, 0x30, 0x2E, 0x31, 0x2E, 0x38, 0x00,
        0x00, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB9, 0x65,
    };
    EXPECT_EQ(testsupport::readFileBytes(file), expected);

    // What follows reads the file back through the outside checker, which runFitCheck refuses to
    // run unless one was configured.
    END_HERE_WITHOUT_FIT_CHECK();
    const testsupport::FitCheckReport report = runFitCheck(file);
    EXPECT_TRUE(report.passed()) << report.output;
}

TEST_F(FitEncodeFile, WritesAnActivityThatTheCheckerReadsBack) {
    const uint32_t start = 1000000000;

    fit::FileIdMesg fileId;
    fileId.SetManufacturer(9);
    fileId.SetProduct(1);
    fileId.SetSerialNumber(0x12345678);
    fileId.SetType(fit::FILE_ACTIVITY);
    fileId.SetTimeCreated(start + 100);
    encode.Write(fileId);
    fit::SoftwareMesg software;
    software.SetPartNumber(L"1.0.1.8");
    encode.Write(software);
    fit::DeviceSettingsMesg settings;
    settings.SetUtcOffset(5);
    encode.Write(settings);
    fit::DeviceInfoMesg deviceInfo;
    deviceInfo.SetTimestamp(start);
    deviceInfo.SetDeviceIndex(fit::DEVICE_INDEX_CREATOR);
    deviceInfo.SetDeviceType(1);
    deviceInfo.SetManufacturer(9);
    deviceInfo.SetSerialNumber(0x12345678);
    encode.Write(deviceInfo);
    fit::EventMesg timerStart;
    timerStart.SetTimestamp(start);
    timerStart.SetEvent(fit::EVENT_TIMER);
    timerStart.SetEventType(fit::EVENT_TYPE_START);
    timerStart.SetEventGroup(0);
    timerStart.SetTimerTrigger(fit::TIMER_TRIGGER_AUTO);
    encode.Write(timerStart);
    fit::LapMesg lap;
    lap.SetTimestamp(start);
    lap.SetStartTime(start);
    lap.SetStartPositionLat(-(1 << 30));
    lap.SetStartPositionLong(1 << 29);
    lap.SetTotalElapsedTime(61.5f);
    lap.SetTotalTimerTime(60.0f);
    lap.SetTotalDistance(1234.0f);
    lap.SetTotalWork(5000);
    encode.Write(lap);

    // Values go in profile units and come back scaled: distance 12 reads 1200, speed 10 reads
    // 10000, altitude (250 + 500) x 5 = 3750 and smoothness 12 reads 24, while positions and
    // temperature pass unchanged.
    fit::RecordMesg full;
    full.SetTimestamp(start + 1);
    full.SetDistance(12.0f);
    full.SetPositionLat(-(1 << 30));
    full.SetPositionLong(1 << 29);
    full.SetSpeed(10.0f);
    full.SetAltitude(250.0f);
    full.SetHeartRate(130);
    full.SetCadence(85);
    full.SetPower(210);
    full.SetTemperature(-20);
    full.SetCombinedPedalSmoothness(12.0f);
    encode.Write(full);
    fit::RecordMesg outOfRange;  // every value below is out of its field's range: all read as absent
    // Scaled, each of these outgrows its stored type: speed becomes 2000000, altitude (60000 +
    // 500) x 5 = 302500, temperature 300 passes a signed byte, and smoothness becomes 400.
    outOfRange.SetTimestamp(start + 2);
    outOfRange.SetSpeed(2000.0f);
    outOfRange.SetAltitude(60000.0f);
    outOfRange.SetTemperature(300);
    outOfRange.SetCombinedPedalSmoothness(200.0f);
    encode.Write(outOfRange);

    fit::EventMesg sessionStop;
    sessionStop.SetTimestamp(start + 3);
    sessionStop.SetEvent(fit::EVENT_SESSION);
    sessionStop.SetEventType(fit::EVENT_TYPE_STOP_DISABLE_ALL);
    sessionStop.SetEventGroup(1);
    sessionStop.SetData(1);
    encode.Write(sessionStop);
    fit::SessionMesg session;
    session.SetTimestamp(start + 3);
    session.SetStartTime(start);
    session.SetSport(fit::SPORT_CYCLING);
    session.SetTotalElapsedTime(3.0f);
    session.SetTotalTimerTime(2.0f);
    session.SetTotalDistance(12345.0f);
    session.SetTotalWork(5000);
    encode.Write(session);
    fit::ActivityMesg activity;
    activity.SetNumSessions(1);
    activity.SetTimestamp(start + 3);
    activity.SetTotalTimerTime(2.0f);
    activity.SetType(fit::ACTIVITY_MANUAL);
    activity.SetEvent(fit::EVENT_ACTIVITY);
    activity.SetEventType(fit::EVENT_TYPE_STOP);
    activity.SetLocalTimestamp(start + 3);
    encode.Write(activity);
    ASSERT_TRUE(closeFile());
    // The file is 16 bytes longer than getDataSize: those are the bytes Close writes around the
    // messages.
    EXPECT_EQ(testsupport::readFileBytes(file).size(), encode.getDataSize() + 16u);

    END_HERE_WITHOUT_FIT_CHECK();
    const testsupport::FitCheckReport report = runFitCheck(file);
    ASSERT_TRUE(report.passed()) << report.output;
    EXPECT_EQ(report.count("software"), 1u);
    EXPECT_EQ(report.count("deviceSettings"), 1u);

    EXPECT_EQ(report.raw("fileId", 0)["serialNumber"].number(), 0x12345678);
    EXPECT_EQ(report.raw("fileId", 0)["type"].number(), 4);
    EXPECT_EQ(report.raw("event", 0)["data"].number(), 1);
    EXPECT_EQ(report.raw("event", 1)["eventType"].number(), 9);
    EXPECT_EQ(report.raw("lap", 0)["startPositionLat"].number(), -(1 << 30));
    // Lap times and distances are stored scaled: 61.5 s reads 61500 and 1234 m reads 123400.
    EXPECT_EQ(report.raw("lap", 0)["totalElapsedTime"].number(), 61500);
    EXPECT_EQ(report.raw("lap", 0)["totalDistance"].number(), 123400);

    const testsupport::JsonValue& first = report.raw("record", 0);
    EXPECT_EQ(first["timestamp"].number(), start + 1);
    EXPECT_EQ(first["distance"].number(), 1200);
    EXPECT_EQ(first["speed"].number(), 10000);
    EXPECT_EQ(first["altitude"].number(), 3750);
    EXPECT_EQ(first["temperature"].number(), -20);
    EXPECT_EQ(first["combinedPedalSmoothness"].number(), 24);
    EXPECT_EQ(first["positionLong"].number(), 1 << 29);

    const testsupport::JsonValue& second = report.raw("record", 1);
    EXPECT_EQ(second["timestamp"].number(), start + 2);
    // heartRate was never set here, but it is in the definition sent for the first record, so it
    // too goes out invalid and reads as null.
    for (const char* absent : {"speed", "altitude", "temperature", "combinedPedalSmoothness", "heartRate"})
        EXPECT_TRUE(second[absent].isNull()) << absent;

    EXPECT_EQ(report.raw("session", 0)["totalDistance"].number(), 1234500);
    EXPECT_EQ(report.raw("activity", 0)["localTimestamp"].number(), start + 3);
}

// Close returns false whenever it cannot finish the file: a writer that was never opened ignores
// Write and keeps a zero data size, a write-only stream cannot be read back, a failed stream loses
// the write, and a second Close has no stream left.
TEST(FitEncode, CloseFailsWhenItCannotFinishTheFile) {
    fit::EventMesg event;
    event.SetTimestamp(1000000000);

    {
        fit::Encode neverOpened;
        neverOpened.Write(event);
        EXPECT_EQ(neverOpened.getDataSize(), 0u);
        EXPECT_FALSE(neverOpened.Close());
    }
    {
        std::stringstream writeOnly(std::ios::out | std::ios::binary);  // the read-back finds nothing
        fit::Encode encode;
        encode.Open(writeOnly);
        encode.Write(event);
        EXPECT_FALSE(encode.Close());
    }
    {
        std::stringstream broken(std::ios::in | std::ios::out | std::ios::binary);
        fit::Encode encode;
        encode.Open(broken);
        broken.setstate(std::ios::badbit);  // the medium failed under the writer
        encode.Write(event);
        EXPECT_FALSE(encode.Close());
    }
    {
        std::stringstream memory(std::ios::in | std::ios::out | std::ios::binary);
        fit::Encode encode;
        encode.Open(memory);
        encode.Write(event);
        EXPECT_TRUE(encode.Close());
        EXPECT_FALSE(encode.Close());  // the stream was let go by the first close
        EXPECT_EQ(memory.str().size(), encode.getDataSize() + 16u);
    }
}

// Reopening one writer on a new stream gives the same bytes as the first time, so Open clears the
// definitions and sizes left by the earlier file.
TEST(FitEncode, OpenStartsAFreshFileWithAFreshDefinition) {
    std::stringstream memory(std::ios::in | std::ios::out | std::ios::binary);
    fit::Encode encode;
    encode.Open(memory);
    encode.Write(record(1000000001, 100));
    encode.Write(record(1000000002, 101));
    ASSERT_TRUE(encode.Close());
    const std::string firstFile = memory.str();

    std::stringstream second(std::ios::in | std::ios::out | std::ios::binary);
    encode.Open(second);
    encode.Write(record(1000000001, 100));
    encode.Write(record(1000000002, 101));
    ASSERT_TRUE(encode.Close());
    EXPECT_EQ(second.str(), firstFile);

    const testsupport::WalkedFile walked = testsupport::walkFitBytes(Bytes(firstFile.begin(), firstFile.end()));
    ASSERT_EQ(walked.messages.size(), 2u);
    EXPECT_TRUE(walked.messages[0].definedJustBefore);
    EXPECT_FALSE(walked.messages[1].definedJustBefore);
    // The second record still carries its own value, 101, although no definition comes just before
    // it.
    EXPECT_EQ(walked.messages[1].unsignedValue(3), 101u);
}

}  // namespace
