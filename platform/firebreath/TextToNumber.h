// FB::textToNumber: a page's text read as a number the way the page's script reads one, but only
// when the whole text is a number. A text that merely starts with one ("12abc", "\0" followed by
// anything) is no number, so a page call made with it is refused rather than run with 0.
#pragma once

#include <cstdint>
#include <string>

namespace FB {

// A whole number keeps every digit (sign and magnitude, so 64-bit values stay exact); any other
// number is a double.
struct TextNumber {
    bool whole = false;
    bool negative = false;
    uint64_t magnitude = 0;
    double real = 0.0;
};

// Accepts, between optional white space (the script's set, Unicode spaces included):
//   [+-] digits [. digits] [e|E [+-] digits]  (".5" and "5." too)
//   [+-] Infinity
//   0x.. / 0o.. / 0b.. digits of that base, without a sign
// Refuses everything else, the empty or blank text included (a script would read that as 0,
// which no page means when it passes a number), and decimal values beyond the range of a double.
bool textToNumber(const std::string& text, TextNumber& out);

}  // namespace FB
