// FB::numberToText: a double as the page's script would write it, so that a number the page hands
// over as text reads back as the page wrote it ("0.1", not its seventeen-digit neighbour).
#pragma once

#include <string>

namespace FB {

// The fewest digits that read back as the same double, laid out as a script lays them out:
// whole numbers without a fraction, plain digits from 1e-6 up to below 1e21 and exponent form
// ("1e+21", "1.5e-7") outside that; "NaN", "Infinity", "-Infinity", and "0" for minus zero.
std::string numberToText(double value);

}  // namespace FB
