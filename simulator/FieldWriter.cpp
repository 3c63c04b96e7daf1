/*
 * Writes fixed-offset fields into a byte block, each after checking that the whole field fits.
 */
#include "simulator/FieldWriter.h"

#include <stdexcept>

namespace simulator {
namespace {

void requireRoom(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    // Comparing width with the room left keeps offset + width from wrapping around.
    if (offset > bytes.size() || width > bytes.size() - offset)
        throw std::out_of_range("record field beyond its block");
}

}  // namespace

void putLittleEndian(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width) {
    requireRoom(bytes, offset, width);
    // Bytes beyond the eighth are zero, as a uint64_t holds no more.
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(i < 8 ? value >> (8 * i) : 0);
}

void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text, size_t width) {
    requireRoom(bytes, offset, width);
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// Only the last two digits survive: 123 becomes 0x23.
uint8_t toPackedBcd(uint8_t value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

}  // namespace simulator
