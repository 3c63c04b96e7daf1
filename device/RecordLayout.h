// Record layouts as tables: each field names its key, where it lies in the record, how many bytes
// it covers and how it is read. A layout's size is the end of its last field, so the bytes a
// decoder needs follow from the table itself rather than from a number kept beside it.
#pragma once

#include "platform/firebreath/variant.h"

#include <cstddef>
#include <cstdint>

// How a field becomes a page value, and the type the value is held as.
enum class FieldRead : uint8_t {
    U8,                  // the raw byte, uint8_t
    LittleEndian,        // readRecordField over the width, uint64_t
    SignedLittleEndian,  // readRecordFieldSigned over the width, int64_t
    Bcd,                 // bcdToDecimal of the byte, int32_t
    Bit0,                // the lowest bit of the byte, bool
    Text,                // readTextField over the width, std::string
    Flags,               // one bool per bit of the byte's flag table, FB::VariantMap
    MaskedI32,           // the byte AND the field's mask, not shifted, int32_t
};

struct FlagBit {
    uint8_t mask;
    const char* key;
};

struct FlagTable {
    const FlagBit* bits;
    size_t count;
};

struct RecordField {
    const char* key;
    uint16_t offset;
    uint16_t width;
    FieldRead read;
    uint8_t mask = 0;                  // MaskedI32
    const FlagTable* flags = nullptr;  // Flags
};

struct RecordLayout {
    const RecordField* fields;
    size_t fieldCount;
    uint16_t size;
};

template <size_t N>
constexpr FlagTable flagTable(const FlagBit (&bits)[N]) {
    return FlagTable{bits, N};
}

template <size_t N>
constexpr RecordLayout recordLayout(const RecordField (&fields)[N]) {
    uint16_t size = 0;
    for (size_t i = 0; i < N; ++i) {
        const uint16_t end = static_cast<uint16_t>(fields[i].offset + fields[i].width);
        if (end > size) size = end;
    }
    return RecordLayout{fields, N, size};
}

// One map with a key per field. The caller guarantees layout.size readable bytes at record.
FB::VariantMap decodeRecord(const RecordLayout& layout, const uint8_t* record);
