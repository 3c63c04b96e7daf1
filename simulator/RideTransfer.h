// The unit's side of a ride download: which page it sends for a ride-detail request and for each
// acknowledgement.
//
// A ride-detail request (ride, 0x0001, start page) starts or restarts a transfer at its start page;
// the acknowledgement of page p is answered with page p + 1. Pages 0 to pageCount - 1 go out under
// their own numbers; the page after them goes out under the number 0xFFFF and ends the ride. A start
// or next page at or past the page count gets that final page. The acknowledgement of 0xFFFF ends the
// transfer and is not answered; so is an acknowledgement while no transfer runs, or a request for a
// ride the unit does not have.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace simulator {

constexpr uint16_t FINAL_PAGE_NUMBER = 0xFFFF;

struct PageToSend {
    uint16_t ride;
    uint16_t index;   // the page of the ride image: 0 to the ride's page count
    uint16_t number;  // what the answer calls it: the index, or FINAL_PAGE_NUMBER for the last
};

class RideTransfer {
public:
    // The page count of each ride, rides numbered from 0 in the order of the ride list.
    explicit RideTransfer(std::vector<uint16_t> pageCounts);

    std::optional<PageToSend> request(uint16_t ride, uint16_t startPage);
    std::optional<PageToSend> acknowledge(uint16_t page);
    // The port closed: a transfer does not outlive it.
    void stop();

private:
    PageToSend pageOf(uint16_t ride, uint32_t index) const;

    const std::vector<uint16_t> m_pageCounts;
    std::optional<uint16_t> m_ride;
};

}  // namespace simulator
