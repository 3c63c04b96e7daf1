// When the pieces of one answer arrive at the host. The line carries one answer at a time: an
// answer to a request that came while an earlier answer was still on its way starts after it.
#pragma once

#include "simulator/FaultPlan.h"
#include "simulator/LinePace.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace simulator {

struct Transmission {
    double delayMs;  // from now to the first piece
    uint32_t pieces;
    double gapMs;  // between pieces
    double endMs;  // clock time the last piece arrives: the line is free again from then
};

// Bytes cross the line in pieces of this size, as a USB-serial chip hands them on.
constexpr size_t LINE_PIECE_SIZE = 64;

// An answer of `size` bytes asked for at clock time `nowMs`, the line busy until `lineFreeAtMs`.
// At the line's pace each piece arrives once its last byte has crossed; a trickle sends its
// pieces no closer than the line allows.
Transmission planTransmission(size_t size, const LinePace& pace, const std::optional<Trickle>& trickle, double nowMs,
                              double lineFreeAtMs);

}  // namespace simulator
