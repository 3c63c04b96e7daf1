#include "device/ByteFields.h"

#include <algorithm>

namespace {

constexpr uint16_t MAX_UNSIGNED_WIDTH = 8;
constexpr uint16_t MAX_SIGNED_WIDTH = 4;

}  // namespace

int32_t bcdToDecimal(uint8_t value) {
    return static_cast<int32_t>(value >> 4) * 10 + static_cast<int32_t>(value & 0x0F);
}

uint64_t readRecordField(uint16_t width, const uint8_t* bytes) {
    const uint16_t count = std::min(width, MAX_UNSIGNED_WIDTH);
    uint64_t value = 0;
    // Each term is widened before the shift: a 32-bit shift would lose or sign-extend high bytes.
    for (uint16_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

int64_t readRecordFieldSigned(uint16_t width, const uint8_t* bytes) {
    const uint16_t count = std::min(width, MAX_SIGNED_WIDTH);
    uint32_t word = 0;
    for (uint16_t i = 0; i < count; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    // The sign comes from bit 31 of the word, never from the top bit of a shorter field.
    return static_cast<int64_t>(static_cast<int32_t>(word));
}

std::unique_ptr<uint8_t[]> copyFieldBytes(uint32_t count, const uint8_t* bytes) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[count]);
    std::copy_n(bytes, count, copy.get());
    return copy;
}

std::string readTextField(uint32_t count, const uint8_t* bytes) {
    const uint8_t* end = std::find(bytes, bytes + count, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
}
