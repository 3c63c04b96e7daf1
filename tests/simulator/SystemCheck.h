// The system's own frame check, run the way its link runs it, for tests that cross-check the unit's
// answers with the system's readers.
#pragma once

#include "device/FrameCheck.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Over an exact-size heap copy, so that the address sanitizer sees any read past the bytes: the
// header and payload the check left un-stuffed, or none when it refused the frame.
inline std::optional<std::vector<uint8_t>> checkedBySystem(const std::vector<uint8_t>& wire) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[wire.size()]);
    std::copy(wire.begin(), wire.end(), block.get());
    uint32_t unstuffed = 0;
    if (!checkAnswerFrame(static_cast<uint32_t>(wire.size()), block.get(), &unstuffed, FrameLog())) return std::nullopt;
    return std::vector<uint8_t>(block.get(), block.get() + unstuffed);
}
