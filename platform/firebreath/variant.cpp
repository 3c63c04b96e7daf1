/*
 * Implements the out-of-line parts of FB::variant: the list, map and object constructors, the type
 * name, and the checked conversions that the Converter specializations behind convert_cast call.
 * Each conversion switches on m_type, reads the one member that type fills (the m_int union,
 * m_double, m_text, m_list, m_map or m_object), checks the value against the target, and otherwise
 * calls fail. fail throws bad_variant_cast naming both the source type and the target. Numbers
 * held as text are parsed with textToNumber and then face the same range rules as real numbers.
 */
#include "platform/firebreath/variant.h"

#include "platform/firebreath/JSObject.h"
#include "platform/firebreath/NumberToText.h"
#include "platform/firebreath/TextToNumber.h"

#include <cmath>

namespace FB {

// The list or map is copied once into const shared storage, so copies of this variant share it and
// none can change it.
variant::variant(const VariantList& list) : m_type(Type::List), m_list(std::make_shared<const VariantList>(list)) {}

variant::variant(const VariantMap& map) : m_type(Type::Map), m_map(std::make_shared<const VariantMap>(map)) {}

variant::variant(const JSObjectPtr& object) : m_type(Type::Object), m_object(object) {}

// Reaches "unknown" only for a Type value outside the listed enumerators.
const char* variant::type_name() const {
    switch (m_type) {
    case Type::Empty: return "empty";
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int8: return "int8";
    case Type::UInt8: return "uint8";
    case Type::Int16: return "int16";
    case Type::UInt16: return "uint16";
    case Type::Int32: return "int32";
    case Type::UInt32: return "uint32";
    case Type::Int64: return "int64";
    case Type::UInt64: return "uint64";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::List: return "list";
    case Type::Map: return "map";
    case Type::Object: return "object";
    }
    return "unknown";
}

bool variant::isSignedInteger() const {
    return m_type == Type::Int8 || m_type == Type::Int16 || m_type == Type::Int32 || m_type == Type::Int64;
}

bool variant::isUnsignedInteger() const {
    return m_type == Type::UInt8 || m_type == Type::UInt16 || m_type == Type::UInt32 || m_type == Type::UInt64;
}

// Gives messages such as "cannot convert string to integer", where the target is the name the
// caller passed.
void variant::fail(const char* target) const {
    throw bad_variant_cast(std::string("cannot convert ") + type_name() + " to " + target);
}

// Converter passes the numeric_limits bounds of the target type, so the caller's cast back to that
// type cannot change the value.
int64_t variant::toInt64(const char* target, int64_t lo, int64_t hi) const {
    if (isSignedInteger()) {
        if (m_int.i < lo || m_int.i > hi) fail(target);
        return m_int.i;
    }
    if (isUnsignedInteger()) {
        if (m_int.u > static_cast<uint64_t>(hi)) fail(target);
        return static_cast<int64_t>(m_int.u);
    }
    // A bool gives 0 or 1 without a range check, since that fits every target.
    if (m_type == Type::Bool) return static_cast<int64_t>(m_int.u);
    if (m_type == Type::Double) {
        // Compare in double: hi may not be exact there, so test against the power of two above it.
        if (!std::isfinite(m_double) || std::trunc(m_double) != m_double) fail(target);
        // For int8, hi is 127, so the upper bound is 128.0: 127.0 passes and 128.0 fails, while
        // -128.0 passes the lo test.
        if (m_double < static_cast<double>(lo) || m_double >= static_cast<double>(hi) + 1.0) fail(target);
        return static_cast<int64_t>(m_double);
    }
    if (m_type == Type::String) {
        TextNumber parsed;
        if (!textToNumber(m_text, parsed)) fail(target);
        // Text that is not a whole number goes through the Double branch with the same bounds, so
        // a fraction or an out-of-range value fails there.
        if (!parsed.whole) return variant(parsed.real).toInt64(target, lo, hi);
        // lo is negative: its magnitude is -(lo + 1) + 1, which does not overflow.
        if (parsed.negative) {
            // For int8, lo is -128 and the limit is 128: "-128" gives -(127) - 1 = -128, and
            // "-129" fails. Building the result from magnitude - 1 avoids negating 2^63 for int64.
            if (parsed.magnitude > static_cast<uint64_t>(-(lo + 1)) + 1) fail(target);
            return parsed.magnitude == 0 ? 0 : -static_cast<int64_t>(parsed.magnitude - 1) - 1;
        }
        if (parsed.magnitude > static_cast<uint64_t>(hi)) fail(target);
        return static_cast<int64_t>(parsed.magnitude);
    }
    fail(target);
}

// There is no lower bound parameter because unsigned targets always start at 0.
uint64_t variant::toUInt64(const char* target, uint64_t hi) const {
    if (isSignedInteger()) {
        if (m_int.i < 0 || static_cast<uint64_t>(m_int.i) > hi) fail(target);
        return static_cast<uint64_t>(m_int.i);
    }
    if (isUnsignedInteger()) {
        if (m_int.u > hi) fail(target);
        return m_int.u;
    }
    if (m_type == Type::Bool) return m_int.u;
    if (m_type == Type::Double) {
        // -0.0 is not below 0.0, so it passes and converts to 0.
        if (!std::isfinite(m_double) || std::trunc(m_double) != m_double || m_double < 0.0 ||
            m_double >= static_cast<double>(hi) + 1.0)
            fail(target);
        return static_cast<uint64_t>(m_double);
    }
    if (m_type == Type::String) {
        TextNumber parsed;
        if (!textToNumber(m_text, parsed)) fail(target);
        if (!parsed.whole) return variant(parsed.real).toUInt64(target, hi);
        // "-0" is accepted as 0, and any other negative text fails.
        if ((parsed.negative && parsed.magnitude != 0) || parsed.magnitude > hi) fail(target);
        return parsed.magnitude;
    }
    fail(target);
}

// There is no range check here, so 64-bit integers above 2^53 may round to the nearest double.
double variant::toDouble() const {
    if (isSignedInteger()) return static_cast<double>(m_int.i);
    if (isUnsignedInteger() || m_type == Type::Bool) return static_cast<double>(m_int.u);
    if (m_type == Type::Double) return m_double;
    if (m_type == Type::String) {
        TextNumber parsed;
        if (!textToNumber(m_text, parsed)) fail("double");
        if (!parsed.whole) return parsed.real;
        const double magnitude = static_cast<double>(parsed.magnitude);
        return parsed.negative ? -magnitude : magnitude;
    }
    fail("double");
}

// The union shares its bits, so a test against u works for signed values as well.
bool variant::toBool() const {
    if (m_type == Type::Bool) return m_int.u != 0;
    if (isSignedInteger() || isUnsignedInteger()) return m_int.u != 0;
    if (m_type == Type::Double) return m_double != 0.0;
    if (m_type == Type::String) {
        // Only these exact spellings are accepted: "TRUE", " true" and "2" all fail.
        if (m_text == "true" || m_text == "1") return true;
        if (m_text == "false" || m_text == "0") return false;
    }
    fail("bool");
}

std::string variant::toString() const {
    if (m_type == Type::String) return m_text;
    if (isSignedInteger()) return std::to_string(m_int.i);
    if (isUnsignedInteger()) return std::to_string(m_int.u);
    if (m_type == Type::Bool) return m_int.u ? "true" : "false";
    if (m_type == Type::Double) return numberToText(m_double);
    fail("string");
}

VariantList variant::toList() const {
    if (m_type == Type::List) return *m_list;
    // An object with a null pointer, or whose GetArrayValues returns false, fails.
    if (m_type == Type::Object && m_object) {
        VariantList values;
        if (m_object->GetArrayValues(values)) return values;
    }
    fail("list");
}

VariantMap variant::toMap() const {
    if (m_type == Type::Map) return *m_map;
    fail("map");
}

JSObjectPtr variant::toObject() const {
    if (m_type == Type::Object) return m_object;
    // Null and Empty give an empty pointer instead of throwing.
    if (m_type == Type::Null || m_type == Type::Empty) return JSObjectPtr();
    fail("object");
}

// The types must match exactly, so an int32 5 differs from an int64 5, and 1 differs from true.
bool variant::operator==(const variant& other) const {
    if (m_type != other.m_type) return false;
    switch (m_type) {
    case Type::Empty:
    case Type::Null: return true;
    // NaN is unequal to itself, and 0.0 equals -0.0.
    case Type::Double: return m_double == other.m_double;
    case Type::String: return m_text == other.m_text;
    case Type::List: return *m_list == *other.m_list;
    case Type::Map: return *m_map == *other.m_map;
    // Objects compare by pointer identity, not by content.
    case Type::Object: return m_object == other.m_object;
    // Bool and every integer type compare the raw 64 bits of the union.
    default: return m_int.u == other.m_int.u;
    }
}

}  // namespace FB
