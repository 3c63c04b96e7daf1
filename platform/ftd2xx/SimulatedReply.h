#pragma once

#include <cstdint>
#include <vector>

namespace ftd2xx {

// One scripted answer to a write: bytes sent after a delay, split into chunks with gaps between
// them (times on the win32 clock). No bytes and no status event is silence.
struct SimulatedReply {
    std::vector<uint8_t> bytes;
    double delayMs = 0.0;
    uint32_t chunks = 1;
    double chunkGapMs = 0.0;
    // A modem-status event without data, raised when the delay has passed (before any bytes).
    bool modemStatusEvent = false;

    static SimulatedReply silence() { return SimulatedReply(); }
    static SimulatedReply answer(std::vector<uint8_t> bytes, double delayMs = 0.0, uint32_t chunks = 1,
                                 double chunkGapMs = 0.0) {
        SimulatedReply reply;
        reply.bytes = std::move(bytes);
        reply.delayMs = delayMs;
        reply.chunks = chunks;
        reply.chunkGapMs = chunkGapMs;
        return reply;
    }
};

}  // namespace ftd2xx
