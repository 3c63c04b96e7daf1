// Record layouts as tables: each field names its key, where it lies in the record, how many bytes
// it covers and how it is read. A layout's size is the end of its last field, so the bytes a
// decoder needs follow from the table itself rather than from a number kept beside it.
#pragma once

#include "variant.h"

#include <cstddef>
#include <cstdint>

// How a field becomes a page value, and the type the value is held as.
enum class FieldRead : uint8_t {
    U8,          // the raw byte, uint8_t
    LE,          // readRecordField over the width, uint64_t
    SIGNED_LE,   // readRecordFieldSigned over the width, int64_t
    BCD,         // bcdToDecimal of the byte, int32_t
    BIT_0,       // the lowest bit of the byte, bool
    TEXT,        // readTextField over the width, std::string
    FLAGS,       // one bool per bit of the byte's flag table, FB::VariantMap
    MASKED_I32,  // the byte AND the field's mask, not shifted, int32_t
};

struct FLAG_BIT {
    uint8_t mask;
    const char* key;
};

struct FLAG_TABLE {
    const FLAG_BIT* bits;
    size_t count;
};

struct RECORD_FIELD {
    const char* key;
    uint16_t offset;
    uint16_t width;
    FieldRead read;
    uint8_t mask = 0;                   // MASKED_I32
    const FLAG_TABLE* flags = nullptr;  // FLAGS
};

struct RECORD_LAYOUT {
    const RECORD_FIELD* fields;
    size_t fieldCount;
    uint16_t size;
};

template <size_t N>
constexpr FLAG_TABLE flagTable(const FLAG_BIT (&bits)[N]) {
    return FLAG_TABLE{bits, N};
}

template <size_t N>
constexpr RECORD_LAYOUT recordLayout(const RECORD_FIELD (&fields)[N]) {
    uint16_t size = 0;
    for (size_t i = 0; i < N; ++i) {
        const uint16_t end = static_cast<uint16_t>(fields[i].offset + fields[i].width);
        if (end > size) size = end;
    }
    return RECORD_LAYOUT{fields, N, size};
}

// One map with a key per field. The caller guarantees layout.size readable bytes at record.
FB::VariantMap decodeRecord(const RECORD_LAYOUT& layout, const uint8_t* record);
