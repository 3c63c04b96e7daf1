/*
 * Tests request numbers against a fault plan's ranges.
 */
#include "simulator/FaultPlan.h"

#include <algorithm>

namespace simulator {

bool coversRequest(const std::vector<RequestRange>& ranges, uint32_t request) {
    return std::any_of(ranges.begin(), ranges.end(), [request](const RequestRange& range) {
        // An offset test, so first + count never overflows: first 5, count 3 covers 5 to 7.
        return request >= range.first && (range.count == 0 || request - range.first < range.count);
    });
}

}  // namespace simulator
