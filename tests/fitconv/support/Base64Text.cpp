/*
 * Turns Base64 text back into bytes by moving six bits per character into an accumulator and
 * putting out a byte whenever eight are pending.
 */
#include "tests/fitconv/support/Base64Text.h"

#include <gtest/gtest.h>

namespace testsupport {

std::vector<uint8_t> fromBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) {
            ADD_FAILURE() << "not Base64: '" << c << "'";
            return {};
        }
        // Only the low count + 6 bits are used. For example, "TQ" gives 19 << 6 | 16 = 1232 with
        // 12 bits, putting out 1232 >> 4 = 77; the leftover 4 bits are dropped.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

}  // namespace testsupport
