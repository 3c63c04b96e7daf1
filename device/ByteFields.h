// Reading the raw fields of device records: packed BCD, little-endian numbers and text fields.
// Every part of the system that reads device bytes goes through these, so they agree on the
// arithmetic. The caller guarantees that the bytes named are readable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Tens in the high nibble, units in the low one. Nibbles are not checked: 0xFF gives 165.
int32_t bcdToDecimal(uint8_t value);

// The exact little-endian value of `width` bytes (0 to 8; 0 gives 0), zero-extended.
// Bytes beyond the eighth could only add multiples of 2^64 and are not read.
uint64_t readRecordField(uint16_t width, const uint8_t* bytes);

// The `width` bytes (0 to 4) as the low end of a signed 32-bit word, widened with its sign.
// Only a 4-byte field can be negative: 2-byte F6 FF gives 65526, and callers rely on that.
// Bytes beyond the fourth lie above the word and are not read.
int64_t readRecordFieldSigned(uint16_t width, const uint8_t* bytes);

// A new block holding a copy of `count` bytes, with no terminator added.
std::unique_ptr<uint8_t[]> copyFieldBytes(uint32_t count, const uint8_t* bytes);

// The text of a fixed field of `count` bytes: its bytes up to the first zero byte, never more
// than the field, passed on unchanged (no character-set conversion).
std::string readTextField(uint32_t count, const uint8_t* bytes);
