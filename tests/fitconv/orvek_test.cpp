/*
 * Drives FitFileEncoderOrvek with first-generation images built byte by byte through OrvekImage.
 * Each test places totals, interval entries and slots at their offsets, then feeds pages 0 to
 * blockCount. It then either writes the file through the fixture's writeRide or calls
 * readIntervals directly. Results are read from the message order of the walked file, from the
 * encoder's console lines, and from the checker's report once END_HERE_WITHOUT_FIT_CHECK lets the
 * test go on.
 */
#include "fitconv/FitFileEncoderOrvek.h"
#include "platform/win32/CrtTime.h"

#include "tests/fitconv/support/EncoderFixture.h"
#include "tests/fitconv/support/Expectations.h"
#include "tests/fitconv/support/FitTime.h"
#include "tests/fitconv/support/StoredValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testsupport;

// systemInfoHeader writes it at offset 0 of the header, and both fileId and deviceInfo must carry
// it back.
constexpr uint32_t SERIAL = 0x12345678;

class OrvekEncoder : public EncoderTest {};

// Slots, in order: samples, a marker, a slot of kind 3, a time record, more samples, repeated and
// unknown markers. Every record, lap and total of the file is compared with the image.
TEST_F(OrvekEncoder, WritesTheRideImageAsAnActivity) {
    // Noon UTC, the default hour of unixSeconds. The clock is pinned so that fileId's timeCreated
    // is known in advance.
    const int64_t now = unixSeconds(2024, 6, 1);
    win32::ScopedFixedTime fixedNow(now);
    OrvekImage image(2);
    image.setStart({5, 7, 9, 14, 3, 14});  // 14 March 2014, 09:07:05
    // 3725 s is stored as 3725000, and 12,345,678 mm is cut to 12345 m and stored x 100. The count
    // 11 covers slots 0 to 10.
    image.setTotals(3725, 3600, 12345678, 250000, 11);
    // A count of 2 makes the encoder read entries 1 to 3. Entry 1 gives interval 0's lap at the
    // start, and entries 2 and 3 serve markers 1 and 2.
    image.setIntervalCount(2);
    image.setInterval(1, 0xFFFFFFFF, 100, 1999, 10);  // no elapsed time
    image.setInterval(2, 600, 590, 5000000, 20);
    // 7500 mm is cut to 7 m before scaling, so 700 is stored.
    image.setInterval(3, 700, 650, 7500, 30);

    // The last sample holds 65535 in speed, power and altitude, and each stores as absent. Speed
    // gives over 1.8 million after x 1000, and altitude gives (65535 + 500) x 5; both pass the
    // uint16 limit.
    const std::vector<OrvekSample> samples = {
        {90, 140, 360, 250, 480, 0xFF33, 1999},
        {0, 0, 252, 0, 0, 0x0119, 12345678},
        {85, 150, 301, 1000, 20000, 0x00FA, 20000000},
        {60, 101, 65535, 65535, 100, 0x0000, 20001000},
    };
    image.setSample(0, samples[0]);
    image.setSample(1, samples[1]);
    // This marker follows two samples, so its lap takes the second record's time, start + 2.
    image.setMarker(2, 1, 600);
    image.setSlotByte(3, 0x03);
    // Samples after this count on from 10:00:00, so slot 5 is stamped timeRecord + 1.
    image.setTimeRecord(4, {0, 0, 10, 14, 3, 14});  // 10:00:00
    image.setSample(5, samples[2]);
    image.setMarker(6, 1, 600);  // interval 1 has its lap already
    image.setMarker(7, 0, 100);  // interval 0 was written at the start
    image.setMarker(8, 3, 999);  // the list holds 0 to 2
    image.setMarker(9, 2, 650);
    image.setSample(10, samples[3]);

    FitFileEncoderOrvek encoder(2, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(0, SERIAL));

    // The markers in slots 6 to 8 and the kind 3 slot add no message.
    EXPECT_EQ(ride.walked.order(), (std::vector<uint16_t>{FILE_ID, SOFTWARE, DEVICE_INFO, EVENT, LAP, RECORD, RECORD,
                                                          LAP, RECORD, LAP, RECORD, EVENT, SESSION, ACTIVITY}));
    // Every marker is checked and logged; the one the list does not hold too.
    const std::vector<FB::VariantList> checks = consoleLines("checking interval number");
    ASSERT_EQ(checks.size(), 5u);
    // Index 3 is the fourth marker in slot order, slot 8, the one naming interval 3.
    EXPECT_EQ(checks[3], FB::variant_list_of("checking interval number")(uint8_t{3}).list());
    const std::vector<FB::VariantList> rideTimes = consoleLines("with interval ridetime");
    ASSERT_EQ(rideTimes.size(), 5u);
    // The stored ride time is logged even though no lap follows.
    EXPECT_EQ(rideTimes[3], FB::variant_list_of("with interval ridetime")(uint64_t{999}).list());
    EXPECT_EQ(consoleLines("interval ridetime = ").size(), 2u);  // the two marker laps

    END_HERE_WITHOUT_FIT_CHECK();
    const FitCheckReport& report = ride.report;
    const uint32_t start = fitSeconds(2014, 3, 14, 9, 7, 5);
    const uint32_t timeRecord = fitSeconds(2014, 3, 14, 10, 0, 0);
    // The end is one second past the last record, at timeRecord + 2.
    const uint32_t end = timeRecord + 3;

    const JsonValue& fileId = report.raw("fileId", 0);
    EXPECT_EQ(fileId["serialNumber"].number(), SERIAL);
    EXPECT_EQ(fileId["manufacturer"].number(), 9);
    EXPECT_EQ(fileId["product"].number(), 1);
    EXPECT_EQ(report.decoded("fileId", 0)["type"].text(), "activity");
    EXPECT_EQ(fileId["timeCreated"].number(), static_cast<double>(now - 631062000));
    const JsonValue& deviceInfo = report.raw("deviceInfo", 0);
    EXPECT_EQ(deviceInfo["timestamp"].number(), start);
    EXPECT_EQ(deviceInfo["serialNumber"].number(), SERIAL);
    EXPECT_EQ(report.decoded("deviceInfo", 0)["deviceIndex"].text(), "creator");
    EXPECT_EQ(deviceInfo["deviceType"].number(), 1);
    EXPECT_EQ(deviceInfo["manufacturer"].number(), 9);

    // Slots 0 and 1 count on from the start, and slots 5 and 10 from the time record in slot 4.
    const uint32_t recordTimes[] = {start + 1, start + 2, timeRecord + 1, timeRecord + 2};
    ASSERT_EQ(report.count("record"), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const OrvekSample& s = samples[i];
        const JsonValue& record = report.raw("record", i);
        EXPECT_EQ(record["timestamp"].number(), recordTimes[i]);
        // Millimetres are cut to whole metres by integer division before storedDistance scales
        // them x 100.
        expectStored(record, "distance", storedDistance(s.distance / 1000));
        expectStored(record, "speed", storedSpeed(s.speed));
        expectStored(record, "altitude", storedAltitude(s.altitude));
        expectStored(record, "heartRate", s.heartRate);
        expectStored(record, "cadence", s.cadence);
        expectStored(record, "power", s.power == 65535 ? ABSENT : s.power);
        EXPECT_TRUE(record["positionLat"].isNull());
    }
    // Temperatures in tenths, cut toward zero: -205 gives -20, 281 gives 28, 250 gives 25.
    EXPECT_EQ(report.raw("record", 0)["temperature"].number(), -20);
    EXPECT_EQ(report.raw("record", 1)["temperature"].number(), 28);
    EXPECT_EQ(report.raw("record", 2)["temperature"].number(), 25);
    EXPECT_EQ(report.raw("record", 0)["distance"].number(), 100);  // 1999 mm is 1 m

    // Entries 1 to 3 in order: interval 0's lap at the start, then the two marker laps.
    expectLaps(report, {
                           {start, ABSENT, 100000, 100, 10},
                           {start + 2, 600000, 590000, 500000, 20},
                           {timeRecord + 1, 700000, 650000, 700, 30},
                       });

    const JsonValue& session = report.raw("session", 0);
    EXPECT_EQ(session["timestamp"].number(), end);
    EXPECT_EQ(session["startTime"].number(), start);
    EXPECT_EQ(report.decoded("session", 0)["sport"].text(), "cycling");
    EXPECT_EQ(session["totalElapsedTime"].number(), 3725000);
    EXPECT_EQ(session["totalTimerTime"].number(), 3600000);
    EXPECT_EQ(session["totalDistance"].number(), 1234500);  // 12,345,678 mm is 12345 m
    EXPECT_EQ(session["totalWork"].number(), 250000);
    EXPECT_TRUE(session["startPositionLat"].isNull());
    const JsonValue& activity = report.raw("activity", 0);
    EXPECT_EQ(activity["timestamp"].number(), end);
    EXPECT_EQ(activity["localTimestamp"].number(), end);
    EXPECT_EQ(activity["totalTimerTime"].number(), 3600000);
    EXPECT_EQ(activity["numSessions"].number(), 1);
    EXPECT_EQ(report.decoded("activity", 0)["type"].text(), "manual");
    EXPECT_EQ(report.decoded("activity", 0)["event"].text(), "activity");
    EXPECT_EQ(report.decoded("activity", 0)["eventType"].text(), "stop");
    const JsonValue& timerStart = report.raw("event", 0);
    EXPECT_EQ(timerStart["timestamp"].number(), start);
    EXPECT_EQ(report.decoded("event", 0)["event"].text(), "timer");
    EXPECT_EQ(report.decoded("event", 0)["eventType"].text(), "start");
    EXPECT_EQ(timerStart["eventGroup"].number(), 0);
    EXPECT_EQ(timerStart["data"].number(), 1);
    EXPECT_EQ(report.decoded("event", 0)["timerTrigger"].text(), "auto");
    const JsonValue& sessionStop = report.raw("event", 1);
    EXPECT_EQ(sessionStop["timestamp"].number(), end);
    EXPECT_EQ(report.decoded("event", 1)["event"].text(), "session");
    EXPECT_EQ(report.decoded("event", 1)["eventType"].text(), "stopDisableAll");
    EXPECT_EQ(sessionStop["eventGroup"].number(), 1);
    EXPECT_EQ(sessionStop["data"].number(), 1);
}

// Entry k sits at 0x40 + 84k plus 4 bytes for every completed group of three. Entry 3 is 0x40 +
// 252 + 4 = 0x140.
TEST_F(OrvekEncoder, ReadsIntervalEntriesOneToCountPlusOne) {
    const struct {
        uint8_t count;
        std::vector<size_t> offsets;
    } cases[] = {
        {0, {0x94}},
        {2, {0x94, 0xE8, 0x140}},
        {3, {0x94, 0xE8, 0x140, 0x194}},
    };
    for (const auto& c : cases) {
        OrvekImage image(1);
        image.setIntervalCount(c.count);
        // Distance 1000k + 999 mm is cut to k whole metres.
        for (size_t k = 1; k <= c.offsets.size(); ++k) {
            ASSERT_EQ(OrvekImage::intervalOffset(k), c.offsets[k - 1]);
            image.setInterval(k, static_cast<uint32_t>(100 * k), static_cast<uint32_t>(90 * k),
                              static_cast<uint32_t>(1000 * k + 999), static_cast<uint32_t>(7 * k));
        }
        FitFileEncoderOrvek encoder(1, &m_host);
        image.feed(encoder);
        // The list is read straight from the fed pages, without writing a file.
        encoder.readIntervals();
        const std::vector<INTERVAL_TYPE_ORVEK>& intervals = encoder.getIntervals();
        ASSERT_EQ(intervals.size(), c.offsets.size());
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_EQ(intervals[i].totalTime, 100.0f * (i + 1));
            EXPECT_EQ(intervals[i].rideTime, 90.0f * (i + 1));
            EXPECT_EQ(intervals[i].distance, i + 1);  // 1999 mm rounds down to 1 m
            EXPECT_EQ(intervals[i].work, 7 * (i + 1));
            EXPECT_FALSE(intervals[i].written);
        }
    }
    EXPECT_EQ(consoleLines("intervalCount = ").back(), FB::variant_list_of("intervalCount = ")(uint8_t{3}).list());
}

// The image states 255 intervals and 2^32 - 1 samples but holds three pages: the readers stop at
// the last whole entry and slot inside them, and the file holds what they found.
TEST_F(OrvekEncoder, CountsBeyondThePagesReceivedStopAtTheLastWholeEntry) {
    // Two blocks give three pages, far short of what 255 entries and 2^32 - 1 samples need.
    OrvekImage image(2);
    image.setIntervalCount(255);
    // 0x50 is the sample-count field of the totals.
    image.put(0x50, 0xFFFFFFFF, 4);
    FitFileEncoderOrvek encoder(2, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(0, SERIAL));

    size_t entries = 0;
    while (OrvekImage::intervalOffset(entries + 1) + 84 <= 3 * RIDE_BLOCK_SIZE) ++entries;
    EXPECT_EQ(encoder.getIntervals().size(), entries);
    END_HERE_WITHOUT_FIT_CHECK();
    // Slots from 0x2200 to the end of page 2: 14 groups of 12.
    EXPECT_EQ(ride.report.count("record"), 168u);
    EXPECT_EQ(ride.report.count("lap"), 1u);
}

// A group of 12 slots spans 256 bytes. Slot 2664 is 222 groups in: 0x2200 + 222 x 256 = 0x10000.
TEST_F(OrvekEncoder, SlotOffsetsGoPastTheFirst64KiB) {
    ASSERT_EQ(OrvekImage::slotOffset(11), 0x22DCu);
    ASSERT_EQ(OrvekImage::slotOffset(12), 0x2300u);
    ASSERT_EQ(OrvekImage::slotOffset(2663), 0xFFDCu);
    ASSERT_EQ(OrvekImage::slotOffset(2664), 0x10000u);
    OrvekImage image(16);
    image.put(0x50, 2665, 4);
    for (size_t i = 0; i < 2664; ++i) image.setSlotByte(i, 0x03);  // kind 3: nothing
    // The one sample sits at 0x10000. Its heart rate of 77 returning shows the encoder read past
    // 0xFFFF.
    image.setSample(2664, {77, 77, 0, 0, 0, 0, 0});
    FitFileEncoderOrvek encoder(16, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(0, SERIAL));
    EXPECT_EQ(ride.walked.order(),
              (std::vector<uint16_t>{FILE_ID, SOFTWARE, DEVICE_INFO, EVENT, LAP, RECORD, EVENT, SESSION, ACTIVITY}));
    END_HERE_WITHOUT_FIT_CHECK();
    ASSERT_EQ(ride.report.count("record"), 1u);
    EXPECT_EQ(ride.report.raw("record", 0)["heartRate"].number(), 77);
}

}  // namespace
