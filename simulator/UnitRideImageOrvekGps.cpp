/*
 * Builds the GPS unit's ride image and ride-list record from a ride description.
 * buildRideImageOrvekGps first turns the description into a timeline. It then checks that the
 * timeline's intervals fit the table in page 0 and that its slots fit the 16-bit page numbers.
 * After that it writes the header totals, writes the interval table through putInterval, and
 * writes the slots through putSlots, which receives this unit's kind codes, BCD dates, slot
 * addressing and putDataSample as its SlotLayout. summaryRecord repeats the start time, totals and
 * page count in the 20-byte record.
 */
#include "simulator/UnitRideImageOrvekGps.h"

#include "simulator/FieldWriter.h"
#include "simulator/RideTimeline.h"
#include "simulator/SlotWriter.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace simulator {
namespace {

constexpr size_t START_TIME_OFFSET = 0x02;
constexpr size_t INTERVAL_COUNT_OFFSET = 0x08;
constexpr size_t WORK_OFFSET = 0x48;
constexpr size_t TOTAL_TIME_OFFSET = 0x7C;
constexpr size_t RIDE_TIME_OFFSET = 0x80;
constexpr size_t DISTANCE_OFFSET = 0x94;
constexpr size_t INTERVAL_TABLE_OFFSET = 0xA0;
constexpr size_t INTERVAL_SIZE = 32;
// Interval entries fill page 0 from 0xA0 on. With the 4096-byte pages that 128 slots of 32 bytes
// fill, (4096 - 160) / 32 gives 123 entries, the limit the error text names.
constexpr size_t MAX_INTERVALS = (RIDE_PAGE_SIZE - INTERVAL_TABLE_OFFSET) / INTERVAL_SIZE;
// One page in, so slot 0 opens page 1 and page 0 holds only the header and interval table.
constexpr size_t SLOT_OFFSET = 0x1000;
constexpr size_t SLOT_SIZE = 32;
constexpr size_t SLOTS_PER_PAGE = RIDE_PAGE_SIZE / SLOT_SIZE;
constexpr size_t MAX_PAGE_COUNT = 0xFFFE;  // 0xFFFF numbers the final page

constexpr uint8_t KIND_DATA_SAMPLE = 0;
constexpr uint8_t KIND_TIME_MARK = 1;
constexpr uint8_t KIND_INTERVAL_MARKER = 3;
constexpr uint8_t EMPTY_SLOT = 0xFF;

// No-value codes for missing readings; the signed ones are the lowest value of a 16-bit and a
// 32-bit signed field.
constexpr uint8_t NO_BYTE = 0xFF;
constexpr uint16_t NO_WORD = 0xFFFF;
constexpr uint16_t NO_SIGNED_WORD = 0x8000;
constexpr uint32_t NO_POSITION = 0x80000000u;

// Slot 130 lies at 0x1000 + 32 * 130 = 0x2040, the third slot of page 2.
size_t slotOffset(size_t index) { return SLOT_OFFSET + SLOT_SIZE * index; }

// Sets 28 of the entry's 32 bytes; bytes 28-31 keep the zeros the image was assigned with.
void putInterval(std::vector<uint8_t>& image, size_t at, const IntervalTotals& interval) {
    putLittleEndian(image, at + 0, interval.totals.totalTime, 4);
    putLittleEndian(image, at + 4, interval.totals.rideTime, 4);
    putLittleEndian(image, at + 8, interval.totals.work, 4);
    // The table has no mark for a missing start position but 0.
    const GeoPosition start = interval.startPosition.value_or(GeoPosition{0, 0});
    // The cast keeps the bit pattern of a negative coordinate, so the field reads back as a signed
    // value.
    putLittleEndian(image, at + 12, static_cast<uint32_t>(start.latitude), 4);
    putLittleEndian(image, at + 16, static_cast<uint32_t>(start.longitude), 4);
    putLittleEndian(image, at + 20, interval.totals.distance, 8);
}

// Bytes 3, 5, 8 and 9 of the slot are not written and keep the 0 the image holds there.
void putDataSample(std::vector<uint8_t>& image, size_t at, const RideSample& sample) {
    image[at] = KIND_DATA_SAMPLE;
    image[at + 1] = sample.cadence.value_or(NO_BYTE);
    image[at + 2] = sample.pedalSmoothness.value_or(NO_BYTE);
    image[at + 4] = sample.heartRate.value_or(NO_BYTE);
    putLittleEndian(image, at + 6, sample.power.value_or(NO_WORD), 2);
    putLittleEndian(image, at + 10, sample.speed, 2);
    putLittleEndian(image, at + 12, sample.altitude.value_or(NO_SIGNED_WORD), 2);
    // A temperature of -2.5 degrees, held as -25, goes in as 0xFFE7 through the 16-bit cast; only
    // an absent one writes 0x8000.
    putLittleEndian(image, at + 14, sample.temperature ? static_cast<uint16_t>(*sample.temperature) : NO_SIGNED_WORD,
                    2);
    // With no position, both latitude and longitude get 0x80000000.
    putLittleEndian(image, at + 16, sample.position ? static_cast<uint32_t>(sample.position->latitude) : NO_POSITION,
                    4);
    putLittleEndian(image, at + 20, sample.position ? static_cast<uint32_t>(sample.position->longitude) : NO_POSITION,
                    4);
    putLittleEndian(image, at + 24, sample.distance, 8);
}

// The record starts zero-filled; the date takes bytes 0-5, total time 6-9, distance 10-17 and page
// count 18-19.
std::vector<uint8_t> summaryRecord(const RideDescription& ride, const RideTimeline& timeline, uint16_t pageCount) {
    std::vector<uint8_t> record(RIDE_LIST_RECORD_SIZE_GPS, 0);
    putRideDate(record, 0, ride.start, DateCoding::PackedBcd);
    putLittleEndian(record, 6, timeline.totals.totalTime, 4);
    putLittleEndian(record, 10, timeline.totals.distance, 8);
    putLittleEndian(record, 18, pageCount, 2);
    return record;
}

}  // namespace

RideImage buildRideImageOrvekGps(const RideDescription& ride) {
    // The timeline supplies the totals, intervals and slots that every later step reads; a
    // description it refuses throws from here, before any limit is checked.
    const RideTimeline timeline = buildRideTimeline(ride);
    if (timeline.intervals.size() > MAX_INTERVALS)
        throw std::invalid_argument("the GPS ride image holds at most 123 intervals");
    // Pages round up: 300 slots need (300 + 127) / 128 = 3 pages.
    const size_t pageCount = (timeline.slots.size() + SLOTS_PER_PAGE - 1) / SLOTS_PER_PAGE;
    if (pageCount > MAX_PAGE_COUNT) throw std::invalid_argument("ride too long for the page numbers");

    RideImage result;
    result.pageCount = static_cast<uint16_t>(pageCount);
    std::vector<uint8_t>& image = result.bytes;
    // One page more than the slot pages, for the header page: 300 slots give 4 * 4096 = 16384
    // zeroed bytes, and no slots give page 0 alone.
    image.assign((pageCount + 1) * RIDE_PAGE_SIZE, 0);

    putRideDate(image, START_TIME_OFFSET, ride.start, DateCoding::PackedBcd);
    // N is one less than the entry count, so a one-interval ride stores 0.
    image[INTERVAL_COUNT_OFFSET] = static_cast<uint8_t>(timeline.intervals.size() - 1);
    putLittleEndian(image, WORK_OFFSET, timeline.totals.work, 4);
    putLittleEndian(image, TOTAL_TIME_OFFSET, timeline.totals.totalTime, 4);
    putLittleEndian(image, RIDE_TIME_OFFSET, timeline.totals.rideTime, 4);
    putLittleEndian(image, DISTANCE_OFFSET, timeline.totals.distance, 8);
    for (size_t i = 0; i < timeline.intervals.size(); ++i)
        putInterval(image, INTERVAL_TABLE_OFFSET + INTERVAL_SIZE * i, timeline.intervals[i]);

    // Slots the ride does not fill stay erased, as flash does.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(slotOffset(timeline.slots.size())), image.end(), EMPTY_SLOT);
    // The 0xFF fill above starts at the first slot past the ride's, so the ride's own slots keep
    // the zero bytes the assign left. With no slots, the fill range is empty because the image
    // ends at 0x1000. The layout hands putSlots this unit's marker kinds, BCD dates, slot
    // addressing and sample writer.
    putSlots(image, ride, timeline,
             SlotLayout{KIND_TIME_MARK, KIND_INTERVAL_MARKER, DateCoding::PackedBcd, slotOffset, putDataSample});

    // The page count is already narrowed to 16 bits, which the MAX_PAGE_COUNT check makes exact.
    result.summary = summaryRecord(ride, timeline, result.pageCount);
    return result;
}

}  // namespace simulator
