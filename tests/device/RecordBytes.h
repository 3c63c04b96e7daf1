// Payload building and decoding on exact-size copies, for the record decoder tests.
#pragma once

#include "tests/device/AnswerFrames.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, size_t width, uint64_t value) {
    for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) bytes.at(offset + i) = static_cast<uint8_t>(text[i]);
}

// Runs a decoder on a heap block of exactly `frameLength` bytes taken from the frame, so any read
// past the length given is an overflow that the address sanitizer reports.
template <typename Decoder>
auto decodeExact(Decoder decoder, const std::vector<uint8_t>& frame, size_t frameLength) {
    frameLength = std::min(frameLength, frame.size());
    std::unique_ptr<uint8_t[]> block(new uint8_t[frameLength]);
    std::copy(frame.begin(), frame.begin() + frameLength, block.get());
    return decoder(block.get(), static_cast<uint32_t>(frameLength));
}

template <typename Decoder>
auto decodeExact(Decoder decoder, const std::vector<uint8_t>& frame) {
    return decodeExact(decoder, frame, frame.size());
}
