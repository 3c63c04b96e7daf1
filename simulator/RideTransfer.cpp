/*
 * Turns requests and acknowledgements into the next page to send for the ride in progress. m_ride
 * is set only after the bounds check, so pageOf always indexes a known ride.
 */
#include "simulator/RideTransfer.h"

namespace simulator {

RideTransfer::RideTransfer(std::vector<uint16_t> pageCounts) : m_pageCounts(std::move(pageCounts)) {}

PageToSend RideTransfer::pageOf(uint16_t ride, uint32_t index) const {
    const uint16_t count = m_pageCounts[ride];
    if (index >= count) return PageToSend{ride, count, FINAL_PAGE_NUMBER};
    return PageToSend{ride, static_cast<uint16_t>(index), static_cast<uint16_t>(index)};
}

std::optional<PageToSend> RideTransfer::request(uint16_t ride, uint16_t startPage) {
    if (ride >= m_pageCounts.size()) {
        m_ride.reset();
        return std::nullopt;
    }
    m_ride = ride;
    return pageOf(ride, startPage);
}

std::optional<PageToSend> RideTransfer::acknowledge(uint16_t page) {
    if (!m_ride) return std::nullopt;
    if (page == FINAL_PAGE_NUMBER) {
        m_ride.reset();
        return std::nullopt;
    }
    // The page is widened before adding one, so acknowledging 0xFFFE asks for index 0xFFFF instead
    // of wrapping to 0.
    return pageOf(*m_ride, static_cast<uint32_t>(page) + 1);
}

void RideTransfer::stop() { m_ride.reset(); }

}  // namespace simulator
