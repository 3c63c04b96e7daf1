/*
 * Builds an answer frame byte by byte: the opening pair, then the header, payload and sum, with
 * each 0x10 after the pair doubled. The good and the damaged builders differ only in the amount
 * added to the sum.
 */
#include "simulator/AnswerFrame.h"

#include "simulator/UnitProtocol.h"

#include <stdexcept>

namespace simulator {
namespace {

std::vector<uint8_t> stuffedFrame(uint8_t command, uint8_t attribute, const std::vector<uint8_t>& payload,
                                  uint8_t sumOffset) {
    if (payload.size() > 0xFFFF) throw std::length_error("answer payload longer than its 16-bit length field");
    const uint16_t length = static_cast<uint16_t>(payload.size());

    std::vector<uint8_t> wire;
    // A page answer doubles about one byte in 256; room for a few more avoids regrowing.
    wire.reserve(payload.size() + payload.size() / 64 + 16);
    wire.push_back(WIRE_DLE);
    wire.push_back(WIRE_STX);
    uint8_t sum = 0;
    // Each byte is summed once even when it goes out twice, so a payload 0x10 adds 0x10 to the sum
    // but two bytes to the wire.
    const auto put = [&wire, &sum](uint8_t byte) {
        sum = static_cast<uint8_t>(sum + byte);
        wire.push_back(byte);
        if (byte == WIRE_DLE) wire.push_back(byte);
    };
    put(command);
    put(attribute);
    put(static_cast<uint8_t>(length & 0xFF));
    put(static_cast<uint8_t>(length >> 8));
    for (const uint8_t byte : payload) put(byte);

    // The sum wraps mod 256: a sum of 0xFF with offset 1 goes out as 0x00.
    const uint8_t sent = static_cast<uint8_t>(sum + sumOffset);
    wire.push_back(sent);
    if (sent == WIRE_DLE) wire.push_back(sent);
    return wire;
}

}  // namespace

std::vector<uint8_t> buildAnswerFrame(uint8_t command, uint8_t attribute, const std::vector<uint8_t>& payload) {
    return stuffedFrame(command, attribute, payload, 0);
}

std::vector<uint8_t> buildDamagedAnswerFrame(uint8_t command, uint8_t attribute, const std::vector<uint8_t>& payload) {
    return stuffedFrame(command, attribute, payload, 1);
}

}  // namespace simulator
