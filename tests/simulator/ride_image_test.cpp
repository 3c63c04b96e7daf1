#include "UnitRideImageOrvek.h"
#include "RideTimeline.h"
#include "UnitRideImageOrvekGps.h"

#include "RideBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace simulator;

// smallRide's totals: clock 0 (mark), 1, 2 | marker | 3, 100 (mark), 101, 102.
constexpr uint32_t TOTAL_TIME = 102;
constexpr uint32_t WORK = 180 + 0 + 0x1010 + 200 + 210;
constexpr uint32_t FIRST_INTERVAL_WORK = 180;

TEST(RideImageGps, HeaderTotalsAndIntervalsLieWhereTheLayoutPutsThem)
{
    const RIDE_IMAGE image = buildRideImageOrvekGps(smallRide());
    const std::vector<uint8_t>& b = image.bytes;
    // Eight slots fill part of page 1; the final page is that page.
    EXPECT_EQ(1u, image.pageCount);
    ASSERT_EQ(2u * 4096, b.size());

    EXPECT_EQ((std::vector<uint8_t>{0x58, 0x59, 0x23, 0x28, 0x02, 0x24}), bytesAt(b, 0x02, 6));
    EXPECT_EQ(1u, b[0x08]);
    EXPECT_EQ(WORK, fieldAt(b, 0x48, 4));
    EXPECT_EQ(TOTAL_TIME, fieldAt(b, 0x7C, 4));
    EXPECT_EQ(5u, fieldAt(b, 0x80, 4));
    EXPECT_EQ(33500u, fieldAt(b, 0x94, 8));

    // Interval 0: samples 0 and 1; interval 1: samples 2 to 4 with the pause.
    EXPECT_EQ(2u, fieldAt(b, 0xA0, 4));
    EXPECT_EQ(2u, fieldAt(b, 0xA4, 4));
    EXPECT_EQ(FIRST_INTERVAL_WORK, fieldAt(b, 0xA8, 4));
    EXPECT_EQ(481372100u, fieldAt(b, 0xAC, 4));
    EXPECT_EQ(115756200u, fieldAt(b, 0xB0, 4));
    EXPECT_EQ(15277u, fieldAt(b, 0xB4, 8));
    EXPECT_EQ(100u, fieldAt(b, 0xC0, 4));
    EXPECT_EQ(3u, fieldAt(b, 0xC4, 4));
    EXPECT_EQ(WORK - FIRST_INTERVAL_WORK, fieldAt(b, 0xC8, 4));
    EXPECT_EQ(static_cast<uint32_t>(-335000000), fieldAt(b, 0xCC, 4));
    EXPECT_EQ(static_cast<uint32_t>(-705000000), fieldAt(b, 0xD0, 4));
    EXPECT_EQ(33500u - 15277u, fieldAt(b, 0xD4, 8));
}

TEST(RideImageGps, SlotsHoldSamplesMarksAndMarkersInTheOrderTheyHappened)
{
    const std::vector<uint8_t> b = buildRideImageOrvekGps(smallRide()).bytes;
    const auto slot = [](size_t i) { return 0x1000 + 32 * i; };

    // Slot 0: the start's time mark, BCD.
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x58, 0x59, 0x23, 0x28, 0x02, 0x24}), bytesAt(b, slot(0), 7));
    // Slot 1: sample 0 with every reading.
    EXPECT_EQ(0u, b[slot(1)]);
    EXPECT_EQ(85u, b[slot(1) + 1]);
    EXPECT_EQ(20u, b[slot(1) + 2]);
    EXPECT_EQ(120u, b[slot(1) + 4]);
    EXPECT_EQ(180u, fieldAt(b, slot(1) + 6, 2));
    EXPECT_EQ(250u, fieldAt(b, slot(1) + 10, 2));
    EXPECT_EQ(410u, fieldAt(b, slot(1) + 12, 2));
    EXPECT_EQ(0xFFE7u, fieldAt(b, slot(1) + 14, 2));
    EXPECT_EQ(481372100u, fieldAt(b, slot(1) + 16, 4));
    EXPECT_EQ(115756200u, fieldAt(b, slot(1) + 20, 4));
    EXPECT_EQ(6944u, fieldAt(b, slot(1) + 24, 8));
    // Slot 2: sample 1, whose missing readings carry the no-value marks.
    EXPECT_EQ(0xFFu, b[slot(2) + 1]);
    EXPECT_EQ(0xFFu, b[slot(2) + 2]);
    EXPECT_EQ(0xFFu, b[slot(2) + 4]);
    EXPECT_EQ(0xFFFFu, fieldAt(b, slot(2) + 6, 2));
    EXPECT_EQ(300u, fieldAt(b, slot(2) + 10, 2));
    EXPECT_EQ(0x8000u, fieldAt(b, slot(2) + 12, 2));
    EXPECT_EQ(0x8000u, fieldAt(b, slot(2) + 14, 2));
    EXPECT_EQ(0x80000000u, fieldAt(b, slot(2) + 16, 4));
    EXPECT_EQ(0x80000000u, fieldAt(b, slot(2) + 20, 4));
    // Slot 3: interval 1 begins, with its riding time.
    EXPECT_EQ(3u, b[slot(3)]);
    EXPECT_EQ(1u, b[slot(3) + 1]);
    EXPECT_EQ(3u, fieldAt(b, slot(3) + 4, 4));
    EXPECT_EQ(0x0110u, fieldAt(b, slot(4) + 10, 2));
    // Slot 5: the clock moves to 100 s after the start, into the leap day.
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x38, 0x01, 0x00, 0x29, 0x02, 0x24}), bytesAt(b, slot(5), 7));
    EXPECT_EQ(33500u, fieldAt(b, slot(7) + 24, 8));
    // The rest of the page is erased.
    EXPECT_EQ(0xFFu, b[slot(8)]);
    EXPECT_EQ(0xFFu, b[slot(127)]);
    EXPECT_EQ(0xFFu, b.back());
}

TEST(RideImageGps, SummaryRecord)
{
    const RIDE_IMAGE image = buildRideImageOrvekGps(smallRide());
    ASSERT_EQ(20u, image.summary.size());
    EXPECT_EQ((std::vector<uint8_t>{0x58, 0x59, 0x23, 0x28, 0x02, 0x24}), bytesAt(image.summary, 0, 6));
    EXPECT_EQ(TOTAL_TIME, fieldAt(image.summary, 6, 4));
    EXPECT_EQ(33500u, fieldAt(image.summary, 10, 8));
    EXPECT_EQ(1u, fieldAt(image.summary, 18, 2));
}

TEST(RideImageOrvek, HeaderTotalsAndIntervalsLieWhereTheLayoutPutsThem)
{
    const RIDE_IMAGE image = buildRideImageOrvek(smallRide());
    const std::vector<uint8_t>& b = image.bytes;
    // The slots begin at 0x2200, on the third page.
    EXPECT_EQ(2u, image.pageCount);
    ASSERT_EQ(3u * 4096, b.size());

    EXPECT_EQ((std::vector<uint8_t>{58, 59, 23, 28, 2, 24}), bytesAt(b, 0x02, 6));
    EXPECT_EQ(1u, b[0x0C]);
    EXPECT_EQ(TOTAL_TIME, fieldAt(b, 0x40, 4));
    EXPECT_EQ(5u, fieldAt(b, 0x44, 4));
    EXPECT_EQ(33500u, fieldAt(b, 0x48, 4));
    EXPECT_EQ(WORK, fieldAt(b, 0x4C, 4));
    EXPECT_EQ(8u, fieldAt(b, 0x50, 4));
    // Entries 1 and 2 hold intervals 0 and 1.
    EXPECT_EQ((std::vector<uint64_t>{2, 2, 15277, FIRST_INTERVAL_WORK}),
              (std::vector<uint64_t>{fieldAt(b, 0x94, 4), fieldAt(b, 0x98, 4), fieldAt(b, 0x9C, 4), fieldAt(b, 0xA0, 4)}));
    EXPECT_EQ((std::vector<uint64_t>{100, 3, 33500 - 15277, WORK - FIRST_INTERVAL_WORK}),
              (std::vector<uint64_t>{fieldAt(b, 0xE8, 4), fieldAt(b, 0xEC, 4), fieldAt(b, 0xF0, 4), fieldAt(b, 0xF4, 4)}));
}

TEST(RideImageOrvek, SlotsHoldSamplesMarksAndMarkersAsPlainBytes)
{
    const std::vector<uint8_t> b = buildRideImageOrvek(smallRide()).bytes;
    const auto slot = [](size_t i) { return 0x2200 + 20 * i; };

    EXPECT_EQ((std::vector<uint8_t>{0x01, 58, 59, 23, 28, 2, 24}), bytesAt(b, slot(0), 7));
    EXPECT_EQ(0u, b[slot(1)]);
    EXPECT_EQ(85u, b[slot(1) + 2]);
    EXPECT_EQ(120u, b[slot(1) + 3]);
    EXPECT_EQ(250u, fieldAt(b, slot(1) + 4, 2));
    EXPECT_EQ(180u, fieldAt(b, slot(1) + 6, 2));
    EXPECT_EQ(410u, fieldAt(b, slot(1) + 10, 2));
    EXPECT_EQ(0xFFE7u, fieldAt(b, slot(1) + 12, 2));
    EXPECT_EQ(6944u, fieldAt(b, slot(1) + 16, 4));
    // No reading is stored as 0 on this model.
    EXPECT_EQ(0u, b[slot(2) + 2]);
    EXPECT_EQ(0u, b[slot(2) + 3]);
    EXPECT_EQ(300u, fieldAt(b, slot(2) + 4, 2));
    EXPECT_EQ(0u, fieldAt(b, slot(2) + 6, 2));
    EXPECT_EQ(0u, fieldAt(b, slot(2) + 10, 2));
    EXPECT_EQ(0u, fieldAt(b, slot(2) + 12, 2));
    EXPECT_EQ(2u, b[slot(3)]);
    EXPECT_EQ(1u, b[slot(3) + 1]);
    EXPECT_EQ(3u, fieldAt(b, slot(3) + 4, 4));
    EXPECT_EQ((std::vector<uint8_t>{0x01, 38, 1, 0, 29, 2, 24}), bytesAt(b, slot(5), 7));
    EXPECT_EQ(33500u, fieldAt(b, slot(7) + 16, 4));
}

TEST(RideImageOrvek, SummaryRecord)
{
    const RIDE_IMAGE image = buildRideImageOrvek(smallRide());
    ASSERT_EQ(16u, image.summary.size());
    EXPECT_EQ((std::vector<uint8_t>{58, 59, 23, 28, 2, 24}), bytesAt(image.summary, 0, 6));
    EXPECT_EQ(TOTAL_TIME, fieldAt(image.summary, 6, 4));
    EXPECT_EQ(33500u, fieldAt(image.summary, 10, 4));
    EXPECT_EQ(2u, fieldAt(image.summary, 14, 2));
}

RIDE_DESCRIPTION rideOf(size_t samples, size_t intervals = 1)
{
    RIDE_DESCRIPTION ride;
    ride.start = CALENDAR_TIME{2023, 7, 1, 9, 0, 0};
    for (size_t i = 0; i < samples; ++i) {
        RIDE_SAMPLE sample;
        sample.speed = static_cast<uint16_t>(i);
        sample.distance = static_cast<uint32_t>(7 * i);
        ride.samples.push_back(sample);
    }
    for (size_t k = 1; k < intervals; ++k)
        ride.intervalStarts.push_back(static_cast<uint32_t>(k));
    return ride;
}

TEST(RideImageGps, PagesHold128SlotsEach)
{
    EXPECT_EQ(0u, buildRideImageOrvekGps(rideOf(0)).pageCount);
    EXPECT_EQ(1u, buildRideImageOrvekGps(rideOf(128)).pageCount);
    const RIDE_IMAGE image = buildRideImageOrvekGps(rideOf(129));
    EXPECT_EQ(2u, image.pageCount);
    ASSERT_EQ(3u * 4096, image.bytes.size());
    // Slot 128 opens page 2; the slot after it is erased.
    EXPECT_EQ(128u, fieldAt(image.bytes, 0x2000 + 10, 2));
    EXPECT_EQ(0xFFu, image.bytes[0x2020]);
}

TEST(RideImageOrvek, SlotsSkipTheTailOfEach256ByteGroupAcrossThe64KiBMark)
{
    const RIDE_IMAGE image = buildRideImageOrvek(rideOf(2700));
    // Slot 2699 ends at 0x2200 + 20 x 2699 + 16 x 224 + 20 = 66288 bytes: page index 16.
    EXPECT_EQ(16u, image.pageCount);
    EXPECT_EQ(2700u, fieldAt(image.bytes, 0x50, 4));
    const std::vector<std::pair<size_t, size_t>> slots = {{11, 0x22DC}, {12, 0x2300}, {24, 0x2400}, {2663, 0xFFDC}, {2664, 0x10000}};
    for (const auto& [index, offset] : slots)
        EXPECT_EQ(index, fieldAt(image.bytes, offset + 4, 2)) << "slot " << index;
    EXPECT_EQ(2u, buildRideImageOrvek(rideOf(0)).pageCount);
}

TEST(RideImageOrvek, IntervalEntriesSkipTheTailOfEach256ByteGroup)
{
    const RIDE_IMAGE image = buildRideImageOrvek(rideOf(10, 4));
    EXPECT_EQ(3u, image.bytes[0x0C]);
    // Each of intervals 0 to 3 holds one sample (the last one the rest); their ride times.
    EXPECT_EQ(1u, fieldAt(image.bytes, 0x94 + 4, 4));
    EXPECT_EQ(1u, fieldAt(image.bytes, 0x140 + 4, 4));
    EXPECT_EQ(7u, fieldAt(image.bytes, 0x194 + 4, 4));
}

TEST(RideImages, RefuseRidesTheirLayoutCannotHold)
{
    EXPECT_NO_THROW(buildRideImageOrvekGps(rideOf(200, 123)));
    EXPECT_THROW(buildRideImageOrvekGps(rideOf(200, 124)), std::invalid_argument);
    EXPECT_NO_THROW(buildRideImageOrvek(rideOf(200, 100)));
    EXPECT_THROW(buildRideImageOrvek(rideOf(200, 101)), std::invalid_argument);
}

TEST(RideTimeline, RefusesDescriptionsOutOfOrder)
{
    struct Case {
        const char* name;
        std::vector<TIME_MARK> marks;
        std::vector<uint32_t> intervals;
    };
    const std::vector<Case> cases = {
        {"MarksOutOfOrder", {{3, 10}, {2, 20}}, {}},
        {"MarkBeyondTheEnd", {{6, 10}}, {}},
        {"MarkSetsTheClockBack", {{3, 1}}, {}},
        {"IntervalAtTheStart", {}, {0}},
        {"IntervalsNotAscending", {}, {3, 2}},
        {"IntervalAtTheEnd", {}, {5}},
    };
    for (const Case& c : cases) {
        RIDE_DESCRIPTION ride = rideOf(5);
        ride.timeMarks = c.marks;
        ride.intervalStarts = c.intervals;
        EXPECT_THROW(buildRideTimeline(ride), std::invalid_argument) << c.name;
    }
    RIDE_DESCRIPTION atEnd = rideOf(5);
    atEnd.timeMarks = {{5, 40}};
    EXPECT_EQ(40u, buildRideTimeline(atEnd).totals.totalTime) << "a mark after the last sample still counts";
}

}  // namespace
