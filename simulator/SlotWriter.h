// What both models' ride images share: dates in the order second, minute, hour, day, month,
// two-digit year, and the walk over a ride's slots that puts each sample, time mark and interval
// marker where the model keeps its slots. A time mark holds a date at bytes 1 to 6; an interval
// marker holds the interval at byte 1 and its riding time at bytes 4 to 7. Each model has its own
// kind codes in byte 0, its own date coding and its own sample layout.
#pragma once

#include "simulator/CalendarTime.h"
#include "simulator/RideDescription.h"
#include "simulator/RideTimeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simulator {

enum class DateCoding : uint8_t { Plain, PackedBcd };

// Six bytes at `offset`.
void putRideDate(std::vector<uint8_t>& bytes, size_t offset, const CalendarTime& time, DateCoding coding);

struct SlotLayout {
    uint8_t timeMarkKind;
    uint8_t intervalMarkerKind;
    DateCoding dates;
    size_t (*slotOffset)(size_t index);
    // Writes the whole data sample, its kind byte included.
    void (*putDataSample)(std::vector<uint8_t>& image, size_t at, const RideSample& sample);
};

void putSlots(std::vector<uint8_t>& image, const RideDescription& ride, const RideTimeline& timeline,
              const SlotLayout& layout);

}  // namespace simulator
