/*
 * Turns field values into their stored bytes and keeps them on the message. Numbers go through
 * storedNumber, which scales, truncates and range-checks the value, then writes the base type's
 * size in little-endian bytes. Text goes through setText, which trims to a character boundary and
 * adds a terminating zero; wide text is first converted by toUtf8. Every setter ends in store,
 * which replaces an already set field's bytes in place or appends a new field, so fields stay in
 * the order they were first set.
 */
#include "platform/fit/Mesg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace fit {

namespace {

constexpr size_t MAX_FIELD_SIZE = 255;  // a field's size is one byte in the definition message

// Writes the low `size` bytes of raw, least significant first; e.g. raw 0x1234 with size 2 appends
// 0x34 then 0x12, and any higher bytes are dropped.
void appendLittleEndian(std::vector<uint8_t>& out, uint64_t raw, uint8_t size) {
    for (uint8_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(raw >> (8 * i)));
}

// Encodes one code point in one to four bytes chosen by its range; e.g. U+00E9 is below 0x800, so
// it becomes 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::vector<uint8_t> storedNumber(const BaseType& type, double value, double scale, double offset) {
    // Example for altitude (scale 5, offset 500): 100.3 m gives (100.3 + 500) x 5 = 3001.5, cut to
    // 3001; -600 m gives -500, below a uint16's minimum, so the invalid value is stored instead.
    const double stored = std::trunc((value + offset) * scale);
    uint64_t raw = type.invalid;
    // NaN fails both comparisons and so ends up invalid as well.
    if (stored >= type.minimum() && stored <= type.maximum()) {
        // Signed values go through int64 so a negative number keeps its two's-complement bits;
        // appendLittleEndian then keeps only type.size bytes of them.
        raw = type.isSigned ? static_cast<uint64_t>(static_cast<int64_t>(stored)) : static_cast<uint64_t>(stored);
    }
    std::vector<uint8_t> bytes;
    appendLittleEndian(bytes, raw, type.size);
    return bytes;
}

std::vector<uint8_t> invalidBytes(const BaseType& type, size_t size) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() + type.size <= size) appendLittleEndian(bytes, type.invalid, type.size);
    bytes.resize(size, 0);
    return bytes;
}

std::string toUtf8(const std::wstring& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]);
        // With a 16-bit wchar_t the text is UTF-16; with a 32-bit one each unit is taken as a code
        // point directly.
        if constexpr (sizeof(wchar_t) == 2) {
            // UTF-16: join a surrogate pair; a lone surrogate is no character.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
                const uint32_t low = static_cast<uint32_t>(text[i + 1]);
                if (low >= 0xDC00 && low < 0xE000) {
                    // E.g. 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600, and the low unit is skipped.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        // An unpaired surrogate or any value above 0x10FFFF becomes U+FFFD, so appendUtf8 only
        // ever sees scalar values.
        if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

// store keeps field numbers unique, so the first match is the only one.
const Mesg::Field* Mesg::findField(uint8_t number) const {
    for (const Field& field : m_fields)
        if (field.number == number) return &field;
    return nullptr;
}

void Mesg::setNumber(uint8_t number, const BaseType& type, double value, double scale, double offset) {
    store(number, type, storedNumber(type, value, scale, offset));
}

void Mesg::setText(uint8_t number, const std::string& utf8) {
    // One byte of the field is kept for the terminating zero, so at most 254 bytes of text are
    // stored.
    size_t length = std::min(utf8.size(), MAX_FIELD_SIZE - 1);
    // Never cut inside a multi-byte character: back up over continuation bytes.
    if (length < utf8.size())
        while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
    // After backing up, length sits on the lead byte of the cut character, so the copy ends just
    // before it.
    std::vector<uint8_t> bytes(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(length));
    bytes.push_back(0);
    store(number, BASE_STRING, std::move(bytes));
}

void Mesg::setWideText(uint8_t number, const std::wstring& text) { setText(number, toUtf8(text)); }

// Replacing in place keeps the field's first position, and a later set may change its base type
// too.
void Mesg::store(uint8_t number, const BaseType& type, std::vector<uint8_t> bytes) {
    for (Field& field : m_fields) {
        if (field.number == number) {
            field.type = type;
            field.bytes = std::move(bytes);
            return;
        }
    }
    m_fields.push_back(Field{number, type, std::move(bytes)});
}

}  // namespace fit
