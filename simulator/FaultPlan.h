// The ways a simulated unit can misbehave, so that the host's resends, restarts and error reports
// can be driven on purpose. Requests are counted from 1 over the unit's whole life, across
// openings of its port; every well-formed request counts, the end of a ride transfer included.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace simulator {

// Requests first to first + count - 1; a count of 0 reaches to the unit's last request.
struct RequestRange {
    uint32_t first;
    uint32_t count;
};

// The answer carrying ride page `page` is lost on the way `times` times; the unit believes it sent
// it. The page the unit sends last (number 0xFFFF) is addressed by its index, the ride's page count.
struct PageDrop {
    uint16_t page;
    uint32_t times;
};

// The ride list leaves the unit in `pieces` pieces, `gapMs` clock milliseconds apart.
struct Trickle {
    uint32_t pieces;
    double gapMs;
};

struct FaultPlan {
    std::vector<RequestRange> silent;   // heard by nobody: no answer and no change of state
    std::vector<RequestRange> damaged;  // answered with a wrong sum
    std::optional<Trickle> rideListTrickle;
    std::vector<PageDrop> droppedPages;
};

bool coversRequest(const std::vector<RequestRange>& ranges, uint32_t request);

}  // namespace simulator
