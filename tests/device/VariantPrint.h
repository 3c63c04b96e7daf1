// Readable test failures for page values: type and value, lists and maps spelled out.
#pragma once

#include "platform/firebreath/variant.h"

#include <ostream>
#include <string>

namespace FB {

// googletest finds PrintTo through variant's FB namespace, so failed comparisons of page values
// print the type name, a colon and the value. Lists and maps recurse through this function, each
// item followed by a space.
inline void PrintTo(const variant& value, std::ostream* out) {
    *out << value.type_name() << ':';
    switch (value.get_type()) {
    case variant::Type::List: {
        *out << '[';
        for (const variant& item : value.convert_cast<VariantList>()) {
            PrintTo(item, out);
            *out << ' ';
        }
        *out << ']';
        break;
    }
    case variant::Type::Map: {
        *out << '{';
        for (const auto& entry : value.convert_cast<VariantMap>()) {
            *out << entry.first << '=';
            PrintTo(entry.second, out);
            *out << ' ';
        }
        *out << '}';
        break;
    }
    // These print their type name alone.
    case variant::Type::Empty:
    case variant::Type::Null:
    case variant::Type::Object: break;
    case variant::Type::String: *out << '"' << value.convert_cast<std::string>() << '"'; break;
    case variant::Type::Bool: *out << (value.convert_cast<bool>() ? "true" : "false"); break;
    case variant::Type::Double: *out << value.convert_cast<double>(); break;
    case variant::Type::Int8:
    case variant::Type::Int16:
    case variant::Type::Int32:
    case variant::Type::Int64: *out << value.convert_cast<int64_t>(); break;
    // Every type not named above prints as an unsigned 64-bit number.
    default: *out << value.convert_cast<uint64_t>(); break;
    }
}

}  // namespace FB
