// One FIT message as the writer sees it: a global message number, a local message number and the
// fields set so far, each already in its stored form (little-endian bytes of its base type).
//
// The typed messages (FileIdMesg, RecordMesg, ...) derive from this class and offer one setter per
// field, taking the value in the profile's units. The setters store (value + offset) x scale, cut
// toward zero; a value whose stored form does not fit the base type is stored as the type's invalid
// value, so the field reads as absent instead of as a wrapped, wrong number. A field keeps the
// place where it was first set: the writer lays the fields out in that order.
#pragma once

#include "platform/fit/BaseType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fit {

class Mesg {
public:
    struct Field {
        uint8_t number;
        BaseType type;
        std::vector<uint8_t> bytes;  // stored form; its size is the field's size in the file
    };

    uint16_t globalNumber() const { return m_globalNumber; }
    uint8_t localNumber() const { return m_localNumber; }
    const std::vector<Field>& fields() const { return m_fields; }
    // The field's stored bytes, or null when it was never set.
    const Field* findField(uint8_t number) const;

protected:
    static constexpr uint8_t TIMESTAMP_FIELD = 253;

    explicit Mesg(uint16_t globalNumber) : m_globalNumber(globalNumber) {}

    void setNumber(uint8_t number, const BaseType& type, double value, double scale = 1.0, double offset = 0.0);
    // UTF-8 text; stored NUL-terminated, cut at a character boundary to fit a field's 255 bytes.
    void setText(uint8_t number, const std::string& utf8);
    void setWideText(uint8_t number, const std::wstring& text);

private:
    void store(uint8_t number, const BaseType& type, std::vector<uint8_t> bytes);

    uint16_t m_globalNumber;
    uint8_t m_localNumber = 0;
    std::vector<Field> m_fields;
};

// The stored bytes of a number: (value + offset) x scale cut toward zero, or the invalid value.
std::vector<uint8_t> storedNumber(const BaseType& type, double value, double scale = 1.0, double offset = 0.0);
// The invalid value of a field of `size` bytes: every element invalid (all zero for text).
std::vector<uint8_t> invalidBytes(const BaseType& type, size_t size);
// Wide text as UTF-8; code units that are no Unicode scalar value become U+FFFD.
std::string toUtf8(const std::wstring& text);

}  // namespace fit
