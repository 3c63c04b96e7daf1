#include "platform/firebreath/TextToNumber.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace FB {

namespace {

// Length of the white-space character (UTF-8) that starts at text, or 0.
size_t spaceLength(const char* text, size_t left) {
    if (left == 0) return 0;
    const auto byte = [text](size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (text[0]) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ': return 1;
    default: break;
    }
    if (left >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) return 2;  // no-break space
    if (left < 3) return 0;
    const unsigned a = byte(0), b = byte(1), c = byte(2);
    const bool space =
        (a == 0xE1 && b == 0x9A && c == 0x80)                                 // ogham space mark
        || (a == 0xE2 && b == 0x80 && c >= 0x80 && c <= 0x8A)                 // en quad to hair space
        || (a == 0xE2 && b == 0x80 && (c == 0xA8 || c == 0xA9 || c == 0xAF))  // line and
                                                                              // paragraph separator, narrow nbsp
        || (a == 0xE2 && b == 0x81 && c == 0x9F)                              // medium mathematical space
        || (a == 0xE3 && b == 0x80 && c == 0x80)                              // ideographic space
        || (a == 0xEF && b == 0xBB && c == 0xBF);                             // byte order mark
    return space ? 3 : 0;
}

// Length of the white-space character that ends the text between first and last, or 0.
size_t trailingSpaceLength(const char* first, const char* last) {
    for (size_t n = 1; n <= 3 && n <= static_cast<size_t>(last - first); ++n)
        if (spaceLength(last - n, n) == n) return n;
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "0x1A", "0o17", "0b101": unsigned, of any length; beyond 64 bits only a double holds it.
bool parsePrefixed(const char* first, const char* last, TextNumber& out) {
    if (last - first < 3 || first[0] != '0') return false;
    int base = 0;
    switch (first[1]) {
    case 'x':
    case 'X': base = 16; break;
    case 'o':
    case 'O': base = 8; break;
    case 'b':
    case 'B': base = 2; break;
    default: return false;
    }
    first += 2;
    const std::from_chars_result parsed = std::from_chars(first, last, out.magnitude, base);
    if (parsed.ptr != last) return false;
    if (parsed.ec == std::errc()) {
        out.whole = true;
        return true;
    }
    if (parsed.ec != std::errc::result_out_of_range) return false;
    // All digits of the base, too many for 64 bits: summed up as a double.
    out.magnitude = 0;
    for (const char* p = first; p != last; ++p)
        out.real = out.real * base + (isDigit(*p) ? *p - '0' : (*p | 0x20) - 'a' + 10);
    return true;
}

}  // namespace

bool textToNumber(const std::string& text, TextNumber& out) {
    out = TextNumber();
    const char* first = text.data();
    const char* last = first + text.size();
    while (size_t n = spaceLength(first, static_cast<size_t>(last - first))) first += n;
    while (size_t n = trailingSpaceLength(first, last)) last -= n;
    if (first == last) return false;

    if (parsePrefixed(first, last, out)) return true;

    const char* body = first;
    if (*body == '+' || *body == '-') {
        out.negative = *body == '-';
        ++body;
    }
    static const char INFINITY_TEXT[] = "Infinity";
    if (static_cast<size_t>(last - body) == sizeof INFINITY_TEXT - 1 &&
        std::memcmp(body, INFINITY_TEXT, sizeof INFINITY_TEXT - 1) == 0) {
        out.real = out.negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }

    // Check the decimal form by hand: the library readers also take "inf", "nan" and hex floats.
    const char* p = body;
    size_t digits = 0;
    for (; p != last && isDigit(*p); ++p) ++digits;
    const char* integerEnd = p;
    if (p != last && *p == '.')
        for (++p; p != last && isDigit(*p); ++p) ++digits;
    if (digits == 0) return false;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != last && (*p == '+' || *p == '-')) ++p;
        const char* exponentDigits = p;
        while (p != last && isDigit(*p)) ++p;
        if (p == exponentDigits) return false;
    }
    if (p != last) return false;

    if (integerEnd == last && std::from_chars(body, last, out.magnitude).ec == std::errc()) {
        out.whole = true;
        return true;
    }
    // from_chars takes a minus but no plus; it reads the same in every locale.
    const char* number = *first == '+' ? first + 1 : first;
    const std::from_chars_result parsed = std::from_chars(number, last, out.real);
    return parsed.ec == std::errc() && parsed.ptr == last;
}

}  // namespace FB
