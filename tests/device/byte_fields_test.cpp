/*
 * Tests the byte-field readers the record decoders use: BCD bytes, little-endian unsigned and
 * signed fields of a given width, exact field copies, and text fields that end at a zero. Each
 * case table pairs input bytes with the expected value, so the edge cases sit side by side.
 */
#include "device/ByteFields.h"

#include "tests/device/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// bcdToDecimal takes the high nibble times ten plus the low nibble, with no digit check: 0x1A
// gives 10 + 10 = 20, 0xA0 gives 100, and 0xFF gives 150 + 15 = 165.
TEST(ByteFields, BcdToDecimalChecksNoDigits) {
    const struct {
        uint8_t byte;
        int32_t value;
    } cases[] = {
        {0x00, 0}, {0x09, 9}, {0x10, 10}, {0x59, 59}, {0x99, 99}, {0x1A, 20}, {0xA0, 100}, {0xFF, 165},
    };
    for (const auto& c : cases) EXPECT_EQ(bcdToDecimal(c.byte), c.value) << int(c.byte);
}

// Width 0 reads nothing and gives 0. An 8-byte field keeps its top bit as plain value, as
// 0x8000000000002710 shows.
TEST(ByteFields, ReadRecordFieldGivesTheExactUnsignedValue) {
    const struct {
        const char* bytes;
        uint16_t width;
        uint64_t value;
    } cases[] = {
        {"AA", 0, 0},
        {"34 12", 2, 0x1234},
        {"FF FF", 2, 65535},
        {"00 00 00 80", 4, 0x80000000ull},
        {"FF FF FF FF", 4, 4294967295ull},
        {"01 00 00 00 01 00 00 00", 8, (1ull << 32) + 1},
        {"00 00 00 00 01 00 00 00", 8, 1ull << 32},
        {"FF FF FF FF FF FF FF FF", 8, UINT64_MAX},
        {"10 27 00 00 00 00 00 80", 8, 0x8000000000002710ull},
        {"01 02 03 04 05", 3, 0x030201},  // reads only the width
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = hexBytes(c.bytes);
        EXPECT_EQ(readRecordField(c.width, bytes.data()), c.value) << c.bytes << " width " << c.width;
    }
    // 4294967295 is the unset-time value once a caller makes a float of it.
    EXPECT_EQ(static_cast<float>(readRecordField(4, hexBytes("FF FF FF FF").data())), 4294967296.0f);
}

// Only bit 31 of the value read sets the sign, so narrower fields never go negative: F6 FF gives
// 65526, not -10. A six-byte field yields only its low 32 bits.
TEST(ByteFields, ReadRecordFieldSignedTakesTheSignFromBit31Only) {
    const struct {
        const char* bytes;
        uint16_t width;
        int64_t value;
    } cases[] = {
        {"AA", 0, 0},
        {"FF FF FF FF", 4, -1},
        {"00 00 00 80", 4, -2147483648ll},
        {"FF FF FF 7F", 4, 2147483647},
        {"F6 FF", 2, 65526},
        {"FF FF", 2, 65535},
        {"00 80", 2, 32768},
        {"FF", 1, 255},
        {"01 00 00 00 FF FF", 6, 1},  // no more than the 32-bit word
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = hexBytes(c.bytes);
        EXPECT_EQ(readRecordFieldSigned(c.width, bytes.data()), c.value) << c.bytes << " width " << c.width;
    }
}

// The copy holds all five bytes, including the zero at byte 1, so it is a raw copy and not text.
// Even width 0 returns a pointer.
TEST(ByteFields, CopyFieldBytesCopiesExactlyTheField) {
    const std::vector<uint8_t> bytes = hexBytes("41 00 42 43 44 45");
    const std::unique_ptr<uint8_t[]> copy = copyFieldBytes(5, bytes.data());
    EXPECT_EQ(std::vector<uint8_t>(copy.get(), copy.get() + 5), hexBytes("41 00 42 43 44"));
    EXPECT_NE(copyFieldBytes(0, bytes.data()), nullptr);
}

// The count bounds the read: "empty field" reads zero bytes of a full buffer and gives empty text.
TEST(ByteFields, TextFieldEndsAtTheFirstZeroOrTheFieldsEnd) {
    std::vector<uint8_t> abc(20, 0);
    abc[0] = 'A', abc[1] = 'B', abc[2] = 'C';
    // Twenty letters followed by more letters: the field's end cuts them.
    std::vector<uint8_t> full(24, 'x');
    for (int i = 0; i < 20; ++i) full[i] = static_cast<uint8_t>('a' + i);
    std::vector<uint8_t> emptyFirst(20, 'Z');
    emptyFirst[0] = 0;
    // Bytes pass unchanged: no character-set conversion of high bytes.
    const std::vector<uint8_t> high = {0xE9, 0xFF, 0x80, 0x00, 0x41};

    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
        uint32_t count;
        std::string text;
    } cases[] = {
        {"short text", abc, 20, "ABC"},
        {"full field", full, 20, "abcdefghijklmnopqrst"},
        {"zero first", emptyFirst, 20, ""},
        {"empty field", full, 0, ""},
        {"high bytes", high, 5, std::string("\xE9\xFF\x80", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(readTextField(c.count, c.bytes.data()), c.text) << c.name;
}
