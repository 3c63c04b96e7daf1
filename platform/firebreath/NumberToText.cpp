#include "platform/firebreath/NumberToText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace FB {

namespace {

// A script writes plain digits while the decimal point sits within this many places of the
// first digit (to its right) or of the point (zeros after it); exponent form beyond.
constexpr int MAX_PLAIN_INTEGER_DIGITS = 21;
constexpr int MAX_PLAIN_LEADING_ZEROS = 6;

}  // namespace

std::string numberToText(double value) {
    if (std::isnan(value)) return "NaN";
    if (value == 0.0) return "0";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value < 0) return "-" + numberToText(-value);

    // Shortest round-trip digits in "d.ddde±x" form; the layout is then done by hand.
    char buffer[32];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const size_t mark = scientific.find('e');
    std::string digits = scientific.substr(0, mark);
    if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
    const int exponent = std::atoi(scientific.c_str() + mark + 1);

    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    if (count <= point && point <= MAX_PLAIN_INTEGER_DIGITS)
        return digits + std::string(static_cast<size_t>(point - count), '0');
    if (0 < point && point <= MAX_PLAIN_INTEGER_DIGITS)
        return digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    if (-MAX_PLAIN_LEADING_ZEROS < point && point <= 0)
        return "0." + std::string(static_cast<size_t>(-point), '0') + digits;

    std::string text = digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    text += exponent < 0 ? "e-" : "e+";
    return text + std::to_string(std::abs(exponent));
}

}  // namespace FB
