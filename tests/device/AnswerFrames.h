// Answer frames for tests, built the way the head unit builds them.
#pragma once

#include "device/FrameFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Header and payload as they lie after the frame check (no doubles, no sum). The payload goes in
// byte by byte: a range insert of an empty payload draws the compiler's bounds warning.
inline std::vector<uint8_t> answerContent(const std::vector<uint8_t>& payload, uint8_t command = 0x00,
                                          uint8_t attribute = 0x20) {
    std::vector<uint8_t> frame = {FRAME_DLE,
                                  FRAME_STX,
                                  command,
                                  attribute,
                                  static_cast<uint8_t>(payload.size() & 0xFF),
                                  static_cast<uint8_t>(payload.size() >> 8)};
    for (uint8_t byte : payload) frame.push_back(byte);
    return frame;
}

inline uint8_t answerSum(const std::vector<uint8_t>& content) {
    uint8_t sum = 0;
    for (size_t i = FRAME_COMMAND_OFFSET; i < content.size(); ++i) sum = static_cast<uint8_t>(sum + content[i]);
    return sum;
}

// The frame on the wire: every 0x10 after the start bytes doubled, the sum byte included.
inline std::vector<uint8_t> answerWire(const std::vector<uint8_t>& content) {
    std::vector<uint8_t> wire(content.begin(), content.begin() + FRAME_COMMAND_OFFSET);
    auto put = [&wire](uint8_t byte) {
        wire.push_back(byte);
        if (byte == FRAME_DLE) wire.push_back(byte);
    };
    for (size_t i = FRAME_COMMAND_OFFSET; i < content.size(); ++i) put(content[i]);
    put(answerSum(content));
    return wire;
}

// The unit's answer to the version request, which is also the connect's: the model byte (0x12
// first generation, 0x13 GPS) and the version numbers 1, 2, 3, 4.
inline std::vector<uint8_t> versionAnswer(uint8_t model) {
    return answerWire(answerContent({model, 0x01, 0x02, 0x03, 0x04}, 0x00));
}
