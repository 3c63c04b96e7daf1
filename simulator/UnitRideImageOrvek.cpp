/*
 * Lays out the first-generation unit's ride image. It holds a header and a table of per-interval
 * totals from 0x40, then the slot table from 0x2200 filled through putSlots. The image is padded
 * to whole 4096-byte pages, the last served as the final page, and a ride-list record is built
 * alongside.
 */
#include "simulator/UnitRideImageOrvek.h"

#include "simulator/FieldWriter.h"
#include "simulator/RideTimeline.h"
#include "simulator/SlotWriter.h"

#include <stdexcept>

namespace simulator {
namespace {

constexpr size_t START_TIME_OFFSET = 0x02;
constexpr size_t INTERVAL_COUNT_OFFSET = 0x0C;
constexpr size_t TOTALS_OFFSET = 0x40;
constexpr size_t SLOT_COUNT_OFFSET = 0x50;
constexpr size_t INTERVAL_SIZE = 84;
constexpr size_t SLOT_TABLE_OFFSET = 0x2200;
constexpr size_t SLOT_SIZE = 20;
constexpr size_t MAX_PAGE_COUNT = 0xFFFE;  // 0xFFFF numbers the final page

constexpr uint8_t KIND_DATA_SAMPLE = 0;
constexpr uint8_t KIND_TIME_MARK = 1;
constexpr uint8_t KIND_INTERVAL_MARKER = 2;

// Entry k: three to a 256-byte group, entry 0 being the totals.
size_t intervalOffset(size_t k) { return TOTALS_OFFSET + INTERVAL_SIZE * k + 4 * (k / 3); }

// Slot i: twelve to a 256-byte group.
size_t slotOffset(size_t i) { return SLOT_TABLE_OFFSET + SLOT_SIZE * i + 16 * (i / 12); }

// Total time, ride time, distance, work: the head of an interval entry and of the totals alike.
void putTotals(std::vector<uint8_t>& image, size_t at, const RideTotals& totals) {
    putLittleEndian(image, at + 0, totals.totalTime, 4);
    putLittleEndian(image, at + 4, totals.rideTime, 4);
    putLittleEndian(image, at + 8, totals.distance, 4);
    putLittleEndian(image, at + 12, totals.work, 4);
}

void putDataSample(std::vector<uint8_t>& image, size_t at, const RideSample& sample) {
    // Bytes 1, 8 to 9 and 14 to 15 are not written and stay zero from the image's fill.
    image[at] = KIND_DATA_SAMPLE;
    image[at + 2] = sample.cadence.value_or(0);
    image[at + 3] = sample.heartRate.value_or(0);
    putLittleEndian(image, at + 4, sample.speed, 2);
    putLittleEndian(image, at + 6, sample.power.value_or(0), 2);
    putLittleEndian(image, at + 10, sample.altitude.value_or(0), 2);
    // A negative temperature is stored as its 16-bit two's complement: -5.0 °C, held as -50,
    // becomes 0xFFCE.
    putLittleEndian(image, at + 12, static_cast<uint16_t>(sample.temperature.value_or(0)), 2);
    putLittleEndian(image, at + 16, sample.distance, 4);
}

std::vector<uint8_t> summaryRecord(const RideDescription& ride, const RideTimeline& timeline, uint16_t pageCount) {
    std::vector<uint8_t> record(RIDE_LIST_RECORD_SIZE_ORVEK, 0);
    putRideDate(record, 0, ride.start, DateCoding::Plain);
    putLittleEndian(record, 6, timeline.totals.totalTime, 4);
    putLittleEndian(record, 10, timeline.totals.distance, 4);
    putLittleEndian(record, 14, pageCount, 2);
    return record;
}

}  // namespace

RideImage buildRideImageOrvek(const RideDescription& ride) {
    // Building the timeline also validates the ride. At most 100 intervals fit:
    // intervalOffset(100) + 84 is 8680, within 0x2200, while 101 intervals would reach 8764.
    const RideTimeline timeline = buildRideTimeline(ride);
    // Entries 1 to N + 1 must end before the slots begin.
    if (intervalOffset(timeline.intervals.size()) + INTERVAL_SIZE > SLOT_TABLE_OFFSET)
        throw std::invalid_argument("too many intervals for the first-generation ride image");
    const size_t slotCount = timeline.slots.size();
    // The page count leaves out the last page, which goes out as the final page. Even an empty
    // ride uses 0x2200 bytes, which is three pages, and is reported with pageCount 2.
    const size_t used = slotCount == 0 ? SLOT_TABLE_OFFSET : slotOffset(slotCount - 1) + SLOT_SIZE;
    const size_t pages = (used + RIDE_PAGE_SIZE - 1) / RIDE_PAGE_SIZE;
    if (pages - 1 > MAX_PAGE_COUNT) throw std::invalid_argument("ride too long for the page numbers");

    RideImage result;
    result.pageCount = static_cast<uint16_t>(pages - 1);
    std::vector<uint8_t>& image = result.bytes;
    image.assign(pages * RIDE_PAGE_SIZE, 0);

    putRideDate(image, START_TIME_OFFSET, ride.start, DateCoding::Plain);
    // The header stores the number of interval starts, one less than the number of intervals.
    image[INTERVAL_COUNT_OFFSET] = static_cast<uint8_t>(timeline.intervals.size() - 1);
    putTotals(image, TOTALS_OFFSET, timeline.totals);
    putLittleEndian(image, SLOT_COUNT_OFFSET, slotCount, 4);
    for (size_t i = 0; i < timeline.intervals.size(); ++i)
        putTotals(image, intervalOffset(i + 1), timeline.intervals[i].totals);

    putSlots(image, ride, timeline,
             SlotLayout{KIND_TIME_MARK, KIND_INTERVAL_MARKER, DateCoding::Plain, slotOffset, putDataSample});

    result.summary = summaryRecord(ride, timeline, result.pageCount);
    return result;
}

}  // namespace simulator
