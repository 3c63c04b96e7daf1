/*
 * Writes what both models' ride images share: six-byte dates and the slot table. Each model's
 * differences come in through a SlotLayout of kind codes, date coding and two function pointers.
 */
#include "simulator/SlotWriter.h"

#include "simulator/FieldWriter.h"

namespace simulator {

void putRideDate(std::vector<uint8_t>& bytes, size_t offset, const CalendarTime& time, DateCoding coding) {
    // Only the last two digits of the year are kept, so 2024 is written as 24.
    const uint8_t fields[] = {time.second, time.minute, time.hour,
                              time.day,    time.month,  static_cast<uint8_t>(time.year % 100)};
    for (size_t i = 0; i < sizeof fields; ++i)
        putLittleEndian(bytes, offset + i, coding == DateCoding::PackedBcd ? toPackedBcd(fields[i]) : fields[i], 1);
}

void putSlots(std::vector<uint8_t>& image, const RideDescription& ride, const RideTimeline& timeline,
              const SlotLayout& layout) {
    for (size_t i = 0; i < timeline.slots.size(); ++i) {
        const size_t at = layout.slotOffset(i);
        const RideSlot& slot = timeline.slots[i];
        switch (slot.kind) {
        case SlotContent::DataSample: layout.putDataSample(image, at, ride.samples[slot.index]); break;
        case SlotContent::TimeMark:
            image[at] = layout.timeMarkKind;
            putRideDate(image, at + 1, addSeconds(ride.start, ride.timeMarks[slot.index].secondsFromStart),
                        layout.dates);
            break;
        case SlotContent::IntervalMarker:
            image[at] = layout.intervalMarkerKind;
            // Only the low byte of the interval index is stored. Bytes 2 and 3 are not written and
            // keep whatever the image held.
            image[at + 1] = static_cast<uint8_t>(slot.index);
            putLittleEndian(image, at + 4, timeline.intervals[slot.index].totals.rideTime, 4);
            break;
        }
    }
}

}  // namespace simulator
