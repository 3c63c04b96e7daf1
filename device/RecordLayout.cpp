/*
 * Turns one record's bytes into a map by walking the layout's field table and reading each field
 * at its offset with the reader its FieldRead names. A later field with the same key overwrites an
 * earlier one.
 */
#include "device/RecordLayout.h"

#include "device/ByteFields.h"

namespace {

FB::variant flagMap(const FlagTable& table, uint8_t byte) {
    FB::VariantMap flags;
    // A key is true when any bit of its mask is set; mask 0x06 with byte 0x04 gives true.
    for (size_t i = 0; i < table.count; ++i) flags[table.bits[i].key] = (byte & table.bits[i].mask) != 0;
    return flags;
}

FB::variant fieldValue(const RecordField& field, const uint8_t* record) {
    const uint8_t* bytes = record + field.offset;
    switch (field.read) {
    case FieldRead::U8: return bytes[0];
    case FieldRead::LittleEndian: return readRecordField(field.width, bytes);
    case FieldRead::SignedLittleEndian: return readRecordFieldSigned(field.width, bytes);
    case FieldRead::Bcd: return bcdToDecimal(bytes[0]);
    case FieldRead::Bit0: return (bytes[0] & 0x01) != 0;
    case FieldRead::Text: return readTextField(field.width, bytes);
    // A Flags field without a table yields an empty map instead of a null dereference.
    case FieldRead::Flags: return field.flags ? flagMap(*field.flags, bytes[0]) : FB::variant(FB::VariantMap());
    case FieldRead::MaskedI32: return static_cast<int32_t>(bytes[0] & field.mask);
    }
    return FB::variant();
}

}  // namespace

FB::VariantMap decodeRecord(const RecordLayout& layout, const uint8_t* record) {
    FB::VariantMap map;
    for (size_t i = 0; i < layout.fieldCount; ++i) map[layout.fields[i].key] = fieldValue(layout.fields[i], record);
    return map;
}
