// A ride as the unit serves it: the ride image cut into pages, and its record in the ride list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simulator {

constexpr size_t RIDE_PAGE_SIZE = 4096;

struct RideImage {
    // pageCount + 1 whole pages: the numbered pages 0 to pageCount - 1, then the page the unit
    // sends last, under the page number 0xFFFF.
    std::vector<uint8_t> bytes;
    // What the ride list reports as the ride's detail pages.
    uint16_t pageCount;
    // The ride's record in the answer to the ride-list request.
    std::vector<uint8_t> summary;
};

}  // namespace simulator
