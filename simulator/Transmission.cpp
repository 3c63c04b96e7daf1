/*
 * Works out when an answer's pieces reach the host from its size, the line pace, an optional
 * trickle and the time the line becomes free.
 */
#include "simulator/Transmission.h"

#include <algorithm>

namespace simulator {

Transmission planTransmission(size_t size, const LinePace& pace, const std::optional<Trickle>& trickle, double nowMs,
                              double lineFreeAtMs) {
    const double start = std::max(nowMs + pace.answerDelayMs, lineFreeAtMs);
    const size_t wanted = trickle ? std::max<uint32_t>(1, trickle->pieces)
                                  : (pace.bytesPerMs > 0.0 ? (size + LINE_PIECE_SIZE - 1) / LINE_PIECE_SIZE : 1);
    // Example: 200 bytes at 4 bytes per ms make 4 pieces of 12.5 ms each, and the last arrives 50
    // ms after the start. A piece count above the byte count is cut down to it.
    const uint32_t pieces = static_cast<uint32_t>(std::max<size_t>(1, std::min(wanted, std::max<size_t>(1, size))));
    const double pieceLineMs = pace.bytesPerMs > 0.0 ? static_cast<double>(size) / pieces / pace.bytesPerMs : 0.0;
    const double gap = std::max(trickle ? trickle->gapMs : 0.0, pieceLineMs);

    Transmission plan;
    plan.pieces = pieces;
    plan.gapMs = gap;
    plan.delayMs = start + pieceLineMs - nowMs;
    plan.endMs = start + pieceLineMs + gap * (pieces - 1);
    return plan;
}

}  // namespace simulator
