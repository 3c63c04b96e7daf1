// Reading the unit's answers back from the wire, written here from the frame layout alone so that
// it checks the unit's stuffing instead of sharing its code: 10 02, then command, attribute, a
// 16-bit little-endian payload length, the payload and the sum, every 0x10 after the start bytes
// doubled, the sum's included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

struct WireAnswer {
    uint8_t command = 0;
    uint8_t attribute = 0;
    std::vector<uint8_t> payload;
    uint8_t sentSum = 0;
    uint8_t computedSum = 0;
    size_t wireLength = 0;  // bytes the frame took on the wire

    bool sumMatches() const { return sentSum == computedSum; }
};

// The answer at the start of `wire`; none while its bytes have not all arrived. Throws
// std::runtime_error for bytes that cannot be a stuffed answer (a lone 0x10, wrong start bytes).
inline std::optional<WireAnswer> readWireAnswer(const std::vector<uint8_t>& wire) {
    if (wire.size() < 2) return std::nullopt;
    if (wire[0] != 0x10 || wire[1] != 0x02) throw std::runtime_error("an answer starts with 10 02");
    size_t at = 2;
    bool complete = true;
    const auto next = [&]() -> uint8_t {
        if (at >= wire.size()) {
            complete = false;
            return 0;
        }
        const uint8_t byte = wire[at++];
        if (byte != 0x10) return byte;
        if (at >= wire.size()) {
            complete = false;
            return 0;
        }
        if (wire[at++] != 0x10) throw std::runtime_error("a 0x10 that is not doubled");
        return byte;
    };

    WireAnswer answer;
    uint8_t sum = 0;
    const auto summed = [&]() {
        const uint8_t byte = next();
        sum = static_cast<uint8_t>(sum + byte);
        return byte;
    };
    answer.command = summed();
    answer.attribute = summed();
    const uint8_t lengthLow = summed();
    const uint8_t lengthHigh = summed();
    if (!complete) return std::nullopt;
    answer.payload.resize(static_cast<size_t>(lengthLow | lengthHigh << 8));
    for (uint8_t& byte : answer.payload) byte = summed();
    answer.sentSum = next();
    if (!complete) return std::nullopt;
    answer.computedSum = sum;
    answer.wireLength = at;
    return answer;
}
