/*
 * Checks the byte images that buildRideImageOrvekGps and buildRideImageOrvek write for a ride
 * description. It covers header totals and the interval table at fixed offsets, sample slots
 * holding time marks and interval markers in the order they happened, and the summary record. The
 * LayoutCase table gives each model's offsets, widths and expected values for smallRide, and one
 * parameterised suite runs over both through fieldAt and bytesAt. Further tests use rideOf rides
 * to check page counts, how the Orvek model places slots and interval entries around each 256-byte
 * group, the limit on intervals, and the order rules buildRideTimeline enforces on time marks and
 * interval starts.
 */
#include "simulator/RideTimeline.h"
#include "simulator/UnitRideImageOrvek.h"
#include "simulator/UnitRideImageOrvekGps.h"

#include "tests/simulator/RideBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace simulator;

// smallRide's totals: clock 0 (mark), 1, 2 | marker | 3, 100 (mark), 101, 102.
constexpr uint32_t TOTAL_TIME = 102;
// Five terms, one per sample in order; interval 0 holds samples 0 and 1, so its work is 180 + 0,
// which is FIRST_INTERVAL_WORK.
constexpr uint32_t WORK = 180 + 0 + 0x1010 + 200 + 210;
constexpr uint32_t FIRST_INTERVAL_WORK = 180;

// One field of a record: `width` bytes at `offset`, little endian.
struct Field {
    size_t offset;
    size_t width;
    uint64_t value;
    const char* what;
};

// Each field is checked with EXPECT, so one wrong value does not hide the rest; a failure names
// the field and its offset in hex.
void expectFields(const std::vector<uint8_t>& bytes, const std::vector<Field>& fields) {
    for (const Field& field : fields)
        EXPECT_EQ(field.value, fieldAt(bytes, field.offset, field.width))
            << field.what << " at 0x" << std::hex << field.offset;
}

// Slots are 32 bytes from 0x1000, so a 4096-byte page holds 128: slot 127 ends at 0x1FFF, the last
// byte of page 1, and slot 128 opens page 2 at 0x2000.
size_t gpsSlot(size_t i) { return 0x1000 + 32 * i; }

// Slots are 20 bytes from 0x2200 with 16 bytes skipped after each 12, so 12 × 20 + 16 fills a
// 256-byte group: slot 11 is at 0x22DC and slot 12 at 0x2300.
size_t orvekSlot(size_t i) { return 0x2200 + 20 * i + 16 * (i / 12); }

// How each model lays out smallRide.
struct LayoutCase {
    const char* name;
    RideImage (*build)(const RideDescription&);
    // Index of the final page; the image spans pageCount + 1 pages of 4096 bytes.
    uint16_t pageCount;
    std::vector<uint8_t> start;    // the ride's start as the model writes dates
    std::vector<uint8_t> leapDay;  // the clock 100 s after the start
    size_t (*slot)(size_t);
    std::vector<Field> header;  // totals and the interval table
    std::vector<Field> slots;
    size_t summarySize;
    std::vector<Field> summary;
    size_t intervalCapacity;  // the most intervals a ride may have
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

std::vector<LayoutCase> layoutCases() {
    const auto g = gpsSlot;
    const auto o = orvekSlot;
    // Both layouts hold smallRide in eight slots: the start's time mark, samples 0 and 1, the
    // interval marker, sample 2, the mark at clock 100, then samples 3 and 4, so slot 4's speed
    // and slot 7's distance check samples after the marker.
    return {
        {"Gps",
         buildRideImageOrvekGps,
         1,  // eight slots fill part of page 1, which is the final page
         {0x58, 0x59, 0x23, 0x28, 0x02, 0x24},
         {0x38, 0x01, 0x00, 0x29, 0x02, 0x24},
         gpsSlot,
         {
             {0x08, 1, 1, "interval count"},
             {0x48, 4, WORK, "work"},
             {0x7C, 4, TOTAL_TIME, "total time"},
             {0x80, 4, 5, "ride time"},
             {0x94, 8, 33500, "distance"},
             // Interval 0: samples 0 and 1; interval 1: samples 2 to 4 with the pause.
             {0xA0, 4, 2, "interval 0 total time"},
             {0xA4, 4, 2, "interval 0 ride time"},
             {0xA8, 4, FIRST_INTERVAL_WORK, "interval 0 work"},
             {0xAC, 4, 481372100, "interval 0 latitude"},
             {0xB0, 4, 115756200, "interval 0 longitude"},
             {0xB4, 8, 15277, "interval 0 distance"},
             {0xC0, 4, 100, "interval 1 total time"},
             {0xC4, 4, 3, "interval 1 ride time"},
             {0xC8, 4, WORK - FIRST_INTERVAL_WORK, "interval 1 work"},
             {0xCC, 4, static_cast<uint32_t>(-335000000), "interval 1 latitude"},
             {0xD0, 4, static_cast<uint32_t>(-705000000), "interval 1 longitude"},
             {0xD4, 8, 33500 - 15277, "interval 1 distance"},
         },
         {
             {g(1), 1, 0, "sample kind"},
             {g(1) + 1, 1, 85, "cadence"},
             {g(1) + 2, 1, 20, "pedal smoothness"},
             {g(1) + 4, 1, 120, "heart rate"},
             {g(1) + 6, 2, 180, "power"},
             {g(1) + 10, 2, 250, "speed"},
             {g(1) + 12, 2, 410, "altitude"},
             {g(1) + 14, 2, 0xFFE7, "temperature"},
             {g(1) + 16, 4, 481372100, "latitude"},
             {g(1) + 20, 4, 115756200, "longitude"},
             {g(1) + 24, 8, 6944, "distance"},
             // Sample 1's missing readings carry the no-value marks.
             {g(2) + 1, 1, 0xFF, "no cadence"},
             {g(2) + 2, 1, 0xFF, "no pedal smoothness"},
             {g(2) + 4, 1, 0xFF, "no heart rate"},
             {g(2) + 6, 2, 0xFFFF, "no power"},
             {g(2) + 10, 2, 300, "speed"},
             {g(2) + 12, 2, 0x8000, "no altitude"},
             {g(2) + 14, 2, 0x8000, "no temperature"},
             {g(2) + 16, 4, 0x80000000, "no latitude"},
             {g(2) + 20, 4, 0x80000000, "no longitude"},
             {g(3), 1, 3, "interval marker kind"},
             {g(3) + 1, 1, 1, "interval"},
             {g(3) + 4, 4, 3, "interval ride time"},
             {g(4) + 10, 2, 0x0110, "speed"},
             {g(7) + 24, 8, 33500, "last distance"},
             // The rest of the page is erased.
             {g(8), 1, 0xFF, "first empty slot"},
             {g(127), 1, 0xFF, "last slot of the page"},
             {g(127) + 31, 1, 0xFF, "last byte of the image"},
         },
         20,
         {
             {6, 4, TOTAL_TIME, "total time"},
             {10, 8, 33500, "distance"},
             {18, 2, 1, "page count"},
         },
         123},
        {"Orvek1",
         buildRideImageOrvek,
         2,  // the slots begin at 0x2200, on the third page
         {58, 59, 23, 28, 2, 24},
         {38, 1, 0, 29, 2, 24},
         orvekSlot,
         {
             {0x0C, 1, 1, "interval count"},
             {0x40, 4, TOTAL_TIME, "total time"},
             {0x44, 4, 5, "ride time"},
             {0x48, 4, 33500, "distance"},
             {0x4C, 4, WORK, "work"},
             {0x50, 4, 8, "slot count"},
             // Entries 1 and 2 hold intervals 0 and 1.
             {0x94, 4, 2, "interval 0 total time"},
             {0x98, 4, 2, "interval 0 ride time"},
             {0x9C, 4, 15277, "interval 0 distance"},
             {0xA0, 4, FIRST_INTERVAL_WORK, "interval 0 work"},
             {0xE8, 4, 100, "interval 1 total time"},
             {0xEC, 4, 3, "interval 1 ride time"},
             {0xF0, 4, 33500 - 15277, "interval 1 distance"},
             {0xF4, 4, WORK - FIRST_INTERVAL_WORK, "interval 1 work"},
         },
         {
             {o(1), 1, 0, "sample kind"},
             {o(1) + 2, 1, 85, "cadence"},
             {o(1) + 3, 1, 120, "heart rate"},
             {o(1) + 4, 2, 250, "speed"},
             {o(1) + 6, 2, 180, "power"},
             {o(1) + 10, 2, 410, "altitude"},
             {o(1) + 12, 2, 0xFFE7, "temperature"},
             {o(1) + 16, 4, 6944, "distance"},
             // No reading is stored as 0 on this model.
             {o(2) + 2, 1, 0, "no cadence"},
             {o(2) + 3, 1, 0, "no heart rate"},
             {o(2) + 4, 2, 300, "speed"},
             {o(2) + 6, 2, 0, "no power"},
             {o(2) + 10, 2, 0, "no altitude"},
             {o(2) + 12, 2, 0, "no temperature"},
             {o(3), 1, 2, "interval marker kind"},
             {o(3) + 1, 1, 1, "interval"},
             {o(3) + 4, 4, 3, "interval ride time"},
             {o(7) + 16, 4, 33500, "last distance"},
         },
         16,
         {
             {6, 4, TOTAL_TIME, "total time"},
             {10, 4, 33500, "distance"},
             {14, 2, 2, "page count"},
         },
         100},
    };
}

// A time mark slot is the byte 0x01 followed by the six date bytes in the model's own order, seven
// bytes in all.
std::vector<uint8_t> timeMark(const std::vector<uint8_t>& date) {
    std::vector<uint8_t> mark{0x01};
    for (uint8_t byte : date) mark.push_back(byte);
    return mark;
}

// Sample i gets speed i and distance 7 × i; intervals - 1 starts at samples 1, 2, ... make
// interval k begin at sample k, the last taking the rest: rideOf(10, 4) gives intervals 0 to 2 one
// sample each and interval 3 samples 3 to 9.
RideDescription rideOf(size_t samples, size_t intervals = 1) {
    RideDescription ride;
    ride.start = CalendarTime{2023, 7, 1, 9, 0, 0};
    for (size_t i = 0; i < samples; ++i) {
        RideSample sample;
        sample.speed = static_cast<uint16_t>(i);
        sample.distance = static_cast<uint32_t>(7 * i);
        ride.samples.push_back(sample);
    }
    for (size_t k = 1; k < intervals; ++k) ride.intervalStarts.push_back(static_cast<uint32_t>(k));
    return ride;
}

class RideImageLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RideImageLayout, HeaderTotalsAndIntervalsLieWhereTheLayoutPutsThem) {
    const LayoutCase& c = GetParam();
    const RideImage image = c.build(smallRide());
    EXPECT_EQ(c.pageCount, image.pageCount);
    // Whole pages only; both layouts put the start date at offset 2.
    ASSERT_EQ((c.pageCount + 1u) * 4096, image.bytes.size());
    EXPECT_EQ(c.start, bytesAt(image.bytes, 0x02, 6));
    expectFields(image.bytes, c.header);
}

TEST_P(RideImageLayout, SlotsHoldSamplesMarksAndMarkersInTheOrderTheyHappened) {
    const LayoutCase& c = GetParam();
    const std::vector<uint8_t> b = c.build(smallRide()).bytes;
    EXPECT_EQ(timeMark(c.start), bytesAt(b, c.slot(0), 7)) << "the start's time mark";
    // The clock moves to 100 s after the start, into the leap day.
    EXPECT_EQ(timeMark(c.leapDay), bytesAt(b, c.slot(5), 7));
    expectFields(b, c.slots);
}

TEST_P(RideImageLayout, SummaryRecord) {
    const LayoutCase& c = GetParam();
    const RideImage image = c.build(smallRide());
    ASSERT_EQ(c.summarySize, image.summary.size());
    EXPECT_EQ(c.start, bytesAt(image.summary, 0, 6));
    expectFields(image.summary, c.summary);
}

TEST_P(RideImageLayout, RefusesMoreIntervalsThanItCanHold) {
    const LayoutCase& c = GetParam();
    // With 200 samples every interval still gets samples, so only the count differs: exactly the
    // capacity is accepted and one more throws std::invalid_argument.
    EXPECT_NO_THROW(c.build(rideOf(200, c.intervalCapacity)));
    EXPECT_THROW(c.build(rideOf(200, c.intervalCapacity + 1)), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Models, RideImageLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(RideImageGps, PagesHold128SlotsEach) {
    // An empty ride needs no slot page; 128 samples exactly fill page 1 and the 129th spills onto
    // page 2.
    EXPECT_EQ(0u, buildRideImageOrvekGps(rideOf(0)).pageCount);
    EXPECT_EQ(1u, buildRideImageOrvekGps(rideOf(128)).pageCount);
    const RideImage image = buildRideImageOrvekGps(rideOf(129));
    EXPECT_EQ(2u, image.pageCount);
    ASSERT_EQ(3u * 4096, image.bytes.size());
    // Slot 128 opens page 2; the slot after it is erased.
    EXPECT_EQ(128u, fieldAt(image.bytes, 0x2000 + 10, 2));
    EXPECT_EQ(0xFFu, image.bytes[0x2020]);
}

TEST(RideImageOrvek, SlotsSkipTheTailOfEach256ByteGroupAcrossThe64KiBMark) {
    const RideImage image = buildRideImageOrvek(rideOf(2700));
    // Slot 2699 ends at 0x2200 + 20 x 2699 + 16 x 224 + 20 = 66288 bytes: page index 16.
    EXPECT_EQ(16u, image.pageCount);
    EXPECT_EQ(2700u, fieldAt(image.bytes, 0x50, 4));
    // Each pair is a slot index and its offset, checked through the speed field at offset 4; slot
    // 2664 lands exactly on 0x10000, as 0x2200 + 20 × 2664 + 16 × 222 = 65536.
    const std::vector<std::pair<size_t, size_t>> slots = {
        {11, 0x22DC}, {12, 0x2300}, {24, 0x2400}, {2663, 0xFFDC}, {2664, 0x10000}};
    for (const auto& [index, offset] : slots) EXPECT_EQ(index, fieldAt(image.bytes, offset + 4, 2)) << "slot " << index;
    // Even an empty ride reaches page index 2, since the slots start at 0x2200.
    EXPECT_EQ(2u, buildRideImageOrvek(rideOf(0)).pageCount);
}

TEST(RideImageOrvek, IntervalEntriesSkipTheTailOfEach256ByteGroup) {
    const RideImage image = buildRideImageOrvek(rideOf(10, 4));
    // This byte holds the interval count less one: 3 for these four intervals, as it held 1 for
    // smallRide's two.
    EXPECT_EQ(3u, image.bytes[0x0C]);
    // Each of intervals 0 to 3 holds one sample (the last one the rest); their ride times.
    EXPECT_EQ(1u, fieldAt(image.bytes, 0x94 + 4, 4));
    EXPECT_EQ(1u, fieldAt(image.bytes, 0x140 + 4, 4));
    EXPECT_EQ(7u, fieldAt(image.bytes, 0x194 + 4, 4));
}

TEST(RideTimeline, RefusesDescriptionsOutOfOrder) {
    struct Case {
        const char* name;
        std::vector<TimeMark> marks;
        std::vector<uint32_t> intervals;
    };
    // A TimeMark pairs a sample position with a clock value; positions may not go backwards, pass
    // the sample count or set the clock back, and interval starts must ascend and lie strictly
    // between 0 and the sample count.
    const std::vector<Case> cases = {
        {"MarksOutOfOrder", {{3, 10}, {2, 20}}, {}}, {"MarkBeyondTheEnd", {{6, 10}}, {}},
        {"MarkSetsTheClockBack", {{3, 1}}, {}},      {"IntervalAtTheStart", {}, {0}},
        {"IntervalsNotAscending", {}, {3, 2}},       {"IntervalAtTheEnd", {}, {5}},
    };
    for (const Case& c : cases) {
        RideDescription ride = rideOf(5);
        ride.timeMarks = c.marks;
        ride.intervalStarts = c.intervals;
        EXPECT_THROW(buildRideTimeline(ride), std::invalid_argument) << c.name;
    }
    // Position 5 equals rideOf(5)'s sample count, so this mark follows the last sample and still
    // sets totalTime to 40.
    RideDescription atEnd = rideOf(5);
    atEnd.timeMarks = {{5, 40}};
    EXPECT_EQ(40u, buildRideTimeline(atEnd).totals.totalTime) << "a mark after the last sample still counts";
}

}  // namespace
