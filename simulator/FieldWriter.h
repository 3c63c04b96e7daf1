// Putting numbers and texts into the unit's records at fixed offsets: the unit lays out every
// record and ride image as little-endian fields in a zeroed byte block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simulator {

// `width` bytes of `value`, low byte first, at `offset`. Throws std::out_of_range when the field
// does not fit, so a layout mistake shows at once instead of writing past the block.
void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width);

// A fixed-width text field: the text's bytes, cut to the width, zero-filled after it.
void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text, size_t width);

// Two decimal digits as packed BCD (the GPS unit's dates): 59 becomes 0x59.
uint8_t toPackedBcd(uint8_t value);

}  // namespace simulator
