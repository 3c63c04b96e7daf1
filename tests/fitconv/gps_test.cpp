/*
 * Tests the GPS-model encoder: converting positions to semicircles, writing a whole ride image as
 * an activity file, reading interval entries, the UTC offset in device settings, and a ride of
 * only its first page. The main test builds a GpsImage slot by slot and hands it with a
 * system-info header to writeRide. It then checks the order of written messages, the console log
 * and each field of the report, starting after END_HERE_WITHOUT_FIT_CHECK. The other tests call
 * encoder methods directly after feed() or setHeader().
 */
#include "fitconv/FitFileEncoderOrvekGps.h"
#include "fitconv/Position.h"
#include "platform/win32/CrtTime.h"

#include "tests/fitconv/support/EncoderFixture.h"
#include "tests/fitconv/support/Expectations.h"
#include "tests/fitconv/support/FitTime.h"
#include "tests/fitconv/support/StoredValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

// Expected back unchanged in both the fileId and deviceInfo messages.
constexpr uint32_t SERIAL = 0x12345678;
constexpr int32_t DEGREE = 10000000;  // one degree in the image's unit

class GpsEncoder : public EncoderTest {};

// Semicircles are degrees times 2^31 / 180: 45 degrees give 2^29 and 90 degrees give 2^30.
TEST(GpsPosition, ConvertsDegreesToSemicircles) {
    const struct {
        int32_t degreesE7;
        int32_t semicircles;
    } cases[] = {
        {0, 0},
        {45 * DEGREE, 1 << 29},
        {-90 * DEGREE, -(1 << 30)},
        {90 * DEGREE, 1 << 30},
        {-180 * DEGREE, INT32_MIN},
        {180 * DEGREE, INT32_MIN},  // one past the largest value: the same meridian as -180
        {1, 1},                     // 1e-7 degree is 1.19 semicircles, cut toward zero
        {-1, -1},
        {473769000, 565228433},  // 565228433.9: cut, not rounded
    };
    for (const auto& c : cases) EXPECT_EQ(positionToSemicircles(c.degreesE7), c.semicircles) << c.degreesE7;
}

// Samples with every field, with every no-value mark, with positions at the edges; intervals with
// and without start positions; slots that are empty, of kind 2, or markers.
TEST_F(GpsEncoder, WritesTheRideImageAsAnActivity) {
    // Fixes the year so that the two-digit year 14 reads as 2014.
    win32::ScopedFixedTime fixedNow(unixSeconds(2024, 6, 1));
    GpsImage image(1);
    image.setStart({0x05, 0x07, 0x09, 0x14, 0x03, 0x14});  // 14 March 2014, 09:07:05
    // Distances are given in millimetres and written as whole metres in hundredths. 12345678
    // becomes 12345 m, stored as 1234500. The times 3725 and 3600 come out in milliseconds.
    image.setTotals(3725, 3600, 12345678, 250000);
    image.setIntervalCount(2);
    image.setInterval(0, 700, 650, 5000, -90 * DEGREE, 0, 1999);        // no start longitude
    // 0xFFFFFFFF as total time leaves the lap's elapsed time absent.
    image.setInterval(1, 0xFFFFFFFF, 590, 20, 0, 8 * DEGREE, 5000000);  // no start latitude, no elapsed time
    image.setInterval(2, 100, 90, 30, 473769000, -(45 * DEGREE), 7500);

    const std::vector<GpsSample> samples = {
        {90, 12, 140, 250, 360, 480, 0xFF33, 473769000, 85417000, 1999},
        {0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0x8000, 0x8000, POSITION_NONE, POSITION_NONE, 12345678},
        {85, 0, 0, 0, 0, 0, 0x00FA, 0, 0, 0},
        {60, 100, 101, 1000, 301, 32769, 0x0001, -90 * DEGREE, -180 * DEGREE, 5000000000ull},
    };
    image.setSample(0, samples[0]);
    image.setSlotByte(1, 0x02);  // kind 2: nothing
    image.setSample(2, samples[1]);
    // Five markers follow, yet only three laps are written: the repeat for interval 1 and index
    // 200 add none.
    image.setMarker(3, 1, 590);
    image.setTimeRecord(4, {0x00, 0x00, 0x10, 0x14, 0x03, 0x14});  // 10:00:00
    image.setSlotByte(5, 0xFF);                                    // empty, though its low bits say marker
    image.setSample(6, samples[2]);
    image.setMarker(7, 0, 650);  // interval 0 has its lap
    image.setMarker(8, 1, 590);  // so has interval 1 now
    image.setMarker(9, 200, 1);  // not in the list
    image.setMarker(10, 2, 90);
    image.setSample(127, samples[3]);  // the last slot of page 1

    FitFileEncoderOrvekGps encoder(1, &m_host);
    // The header's last byte, 55, is the UTC setting.
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(20, SERIAL, 55));

    EXPECT_EQ(ride.walked.order(),
              (std::vector<uint16_t>{FILE_ID, SOFTWARE, DEVICE_SETTINGS, DEVICE_INFO, EVENT, LAP, RECORD, RECORD, LAP,
                                     RECORD, LAP, RECORD, EVENT, SESSION, ACTIVITY}));
    EXPECT_EQ(ride.walked.messages[2].unsignedValue(1), 5u);  // utc_offset: 55 / 10
    EXPECT_EQ(
        consoleLines("getDeviceSettingsMessage utcOffset:"),
        std::vector<FB::VariantList>{FB::variant_list_of("getDeviceSettingsMessage utcOffset:")(uint32_t{5}).list()});
    EXPECT_EQ(consoleLines("interval ridetime = ").size(), 2u);

    END_HERE_WITHOUT_FIT_CHECK();
    const FitCheckReport& report = ride.report;
    const uint32_t start = fitSeconds(2014, 3, 14, 9, 7, 5);
    const uint32_t timeRecord = fitSeconds(2014, 3, 14, 10, 0, 0);
    // The session and activity end one second after the last record.
    const uint32_t end = timeRecord + 3;
    EXPECT_EQ(report.raw("fileId", 0)["serialNumber"].number(), SERIAL);
    EXPECT_EQ(report.raw("deviceInfo", 0)["serialNumber"].number(), SERIAL);

    // Each sample comes one second after the previous one: slot 0 is start + 1 and slot 2 is start
    // + 2. The kind-2 slot and the markers do not advance the time, and the time record in slot 4
    // sets a new base for slots 6 and 127.
    const uint32_t recordTimes[] = {start + 1, start + 2, timeRecord + 1, timeRecord + 2};
    ASSERT_EQ(report.count("record"), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const GpsSample& s = samples[i];
        const JsonValue& record = report.raw("record", i);
        EXPECT_EQ(record["timestamp"].number(), recordTimes[i]);
        // Millimetres are cut to whole metres before scaling, as for the session total.
        expectStored(record, "distance", storedDistance(s.distance / 1000));
        expectStored(record, "speed", s.speed == 0xFFFF ? ABSENT : storedSpeed(s.speed));
        expectStored(record, "altitude", s.altitude == 0x8000 ? ABSENT : storedAltitude(s.altitude));
        expectStored(record, "heartRate", s.heartRate == 0xFF ? ABSENT : s.heartRate);
        expectStored(record, "cadence", s.cadence == 0xFF ? ABSENT : s.cadence);
        expectStored(record, "power", s.power == 0xFFFF ? ABSENT : s.power);
        expectStored(record, "combinedPedalSmoothness", s.smoothness == 0xFF ? ABSENT : 2.0 * s.smoothness);
        EXPECT_EQ(record["positionLat"].isNull(), s.latitude == POSITION_NONE);
        EXPECT_EQ(record["positionLong"].isNull(), s.longitude == POSITION_NONE);
    }
    // Only timestamp and distance when every field holds its no-value mark.
    const JsonValue& bare = report.raw("record", 1);
    EXPECT_EQ(bare.size(), 2u) << report.output;
    EXPECT_EQ(report.raw("record", 0)["positionLat"].number(), 565228433);
    EXPECT_EQ(report.raw("record", 0)["positionLong"].number(), positionToSemicircles(85417000));
    EXPECT_EQ(report.raw("record", 2)["positionLat"].number(), 0);  // a stored 0 is a position
    EXPECT_EQ(report.raw("record", 3)["positionLat"].number(), -(1 << 30));
    EXPECT_EQ(report.raw("record", 3)["positionLong"].number(), INT32_MIN);
    EXPECT_EQ(report.raw("record", 0)["temperature"].number(), -20);
    EXPECT_EQ(report.raw("record", 2)["temperature"].number(), 25);
    EXPECT_EQ(report.raw("record", 3)["temperature"].number(), 0);

    // Lap distances follow the same rule: 1999 mm give 100, 5000000 give 500000 and 7500 give 700.
    // The -90 degree start latitude is -(1 << 30), and each lap's time is the time of its first
    // record or the start.
    expectLaps(report, {
                           {start, 700000, 650000, 100, 5000, -(1 << 30), NO_POSITION},
                           {start + 2, ABSENT, 590000, 500000, 20, NO_POSITION,
                            static_cast<double>(positionToSemicircles(8 * DEGREE))},
                           {timeRecord + 1, 100000, 90000, 700, 30, 565228433, -(1 << 29)},
                       });

    const JsonValue& session = report.raw("session", 0);
    EXPECT_EQ(session["timestamp"].number(), end);
    EXPECT_EQ(session["startTime"].number(), start);
    EXPECT_EQ(session["startPositionLat"].number(), -(1 << 30));  // 90 degrees south
    // Interval 0's longitude was 0, so the session has none.
    EXPECT_TRUE(session["startPositionLong"].isNull());
    EXPECT_EQ(session["totalElapsedTime"].number(), 3725000);
    EXPECT_EQ(session["totalTimerTime"].number(), 3600000);
    EXPECT_EQ(session["totalDistance"].number(), 1234500);
    EXPECT_EQ(session["totalWork"].number(), 250000);
    EXPECT_EQ(report.raw("activity", 0)["timestamp"].number(), end);
    EXPECT_EQ(report.raw("activity", 0)["totalTimerTime"].number(), 3600000);
    EXPECT_EQ(report.raw("event", 1)["timestamp"].number(), end);
}

// Entry i sits at 0xA0 + 32 * i. Entries 0 to the count are read, so a count of 0 still yields one
// entry and a count of 3 yields four.
TEST_F(GpsEncoder, ReadsIntervalEntriesZeroToCount) {
    const struct {
        uint8_t count;
        std::vector<size_t> offsets;
    } cases[] = {
        {0, {0xA0}},
        {3, {0xA0, 0xC0, 0xE0, 0x100}},
    };
    for (const auto& c : cases) {
        GpsImage image(0);
        image.setIntervalCount(c.count);
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            ASSERT_EQ(GpsImage::intervalOffset(i), c.offsets[i]);
            // The distance (1 << 32) + 1999 + 1000 * i keeps only 1999 + 1000 * i mm, which is 1 +
            // i metres. Latitude i - 1 makes entry 0 hold -1 and entry 1 hold 0, which reads as no
            // position.
            image.setInterval(i, static_cast<uint32_t>(100 + i), static_cast<uint32_t>(90 + i),
                              static_cast<uint32_t>(7 + i), static_cast<int32_t>(i) - 1, 0,
                              (uint64_t{1} << 32) + 1999 + 1000 * i);
        }
        FitFileEncoderOrvekGps encoder(0, &m_host);
        image.feed(encoder);
        encoder.readIntervals();
        const std::vector<INTERVAL_TYPE_ORVEK_GPS>& intervals = encoder.getIntervals();
        ASSERT_EQ(intervals.size(), c.offsets.size());
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_EQ(intervals[i].totalTime, 100.0f + i);
            EXPECT_EQ(intervals[i].rideTime, 90.0f + i);
            EXPECT_EQ(intervals[i].work, 7 + i);
            // The low 32 bits of the distance, in whole metres.
            EXPECT_EQ(intervals[i].distance, 1 + i);
            EXPECT_EQ(intervals[i].startPositionLong, POSITION_NONE);
        }
        EXPECT_EQ(intervals[0].startPositionLat, -1);
        if (intervals.size() > 1) {
            EXPECT_EQ(intervals[1].startPositionLat, POSITION_NONE);
        }
    }
}

TEST_F(GpsEncoder, TheUtcOffsetIsTheSettingInTenthsWithoutItsTopBit) {
    const struct {
        uint8_t setting;
        uint32_t utcOffset;
    } cases[] = {{0, 0}, {55, 5}, {120, 12}, {0x80 | 55, 5}, {9, 0}};
    for (const auto& c : cases) {
        FitFileEncoderOrvekGps encoder(0, &m_host);
        encoder.setHeader(systemInfoHeader(20, SERIAL, c.setting).data());
        const fit::DeviceSettingsMesg settings = encoder.getDeviceSettingsMessage();
        // Field 1 holds the offset as four little-endian bytes.
        EXPECT_EQ(settings.findField(1)->bytes, (std::vector<uint8_t>{static_cast<uint8_t>(c.utcOffset), 0, 0, 0}))
            << int{c.setting};
    }
}

// Without sample pages there are no slots; interval entries past the one page are not read.
TEST_F(GpsEncoder, ARideOfOnePageHasNoSlots) {
    GpsImage image(0);
    image.setStart({0x00, 0x00, 0x08, 0x01, 0x06, 0x20});
    // 255 entries are announced, but only as many as fit between 0xA0 and the end of page 0 are
    // read.
    image.setIntervalCount(255);
    FitFileEncoderOrvekGps encoder(0, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(20, SERIAL));
    EXPECT_EQ(encoder.getIntervals().size(), (RIDE_BLOCK_SIZE - 0xA0) / 32);
    END_HERE_WITHOUT_FIT_CHECK();
    EXPECT_EQ(ride.report.count("record"), 0u);
    EXPECT_EQ(ride.report.count("lap"), 1u);
    const uint32_t start = fitSeconds(2020, 6, 1, 8, 0, 0);
    // With no slots, the session ends one second after the start.
    EXPECT_EQ(ride.report.raw("session", 0)["timestamp"].number(), start + 1);
}

}  // namespace
