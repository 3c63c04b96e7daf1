// FB::variant: the one value type that crosses between page and plugin.
//
// It holds nothing (empty), null, a boolean, a signed or unsigned integer of any width, a double,
// narrow text, a list, a map or a page object. Integers keep their width so that tests (and the
// browser bridge) can tell a u8 from an i64; 8-bit integers are numbers, never characters.
// convert_cast<T>() turns the held value into T or throws FB::bad_variant_cast (a std::exception)
// when that cannot be done without losing the value.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace FB {

class JSObject;
typedef boost::shared_ptr<JSObject> JSObjectPtr;

class variant;
typedef std::vector<variant> VariantList;
typedef std::map<std::string, variant> VariantMap;

struct FBVoid {};
struct FBNull {};

class bad_variant_cast : public std::runtime_error {
public:
    explicit bad_variant_cast(const std::string& what) : std::runtime_error(what) {}
};

class variant {
public:
    enum class Type {
        Empty,
        Null,
        Bool,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Double,
        String,
        List,
        Map,
        Object
    };

    variant() : m_type(Type::Empty) {}
    variant(FBVoid) : m_type(Type::Empty) {}
    variant(FBNull) : m_type(Type::Null) {}
    variant(bool value) : m_type(Type::Bool) { m_int.u = value ? 1 : 0; }

    template <typename T,
              typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value, int>::type = 0>
    variant(T value) : m_type(integerType<T>()) {
        if (std::is_signed<T>::value)
            m_int.i = static_cast<int64_t>(value);
        else
            m_int.u = static_cast<uint64_t>(value);
    }

    variant(double value) : m_type(Type::Double), m_double(value) {}
    variant(float value) : m_type(Type::Double), m_double(value) {}
    variant(const char* text) : m_type(Type::String), m_text(text ? text : "") {}
    variant(const std::string& text) : m_type(Type::String), m_text(text) {}
    variant(const VariantList& list);
    variant(const VariantMap& map);
    variant(const JSObjectPtr& object);

    Type get_type() const { return m_type; }
    const char* type_name() const;

    template <typename T>
    bool is_of_type() const {
        return m_type == typeOf<T>();
    }

    bool empty() const { return m_type == Type::Empty; }
    bool is_null() const { return m_type == Type::Null; }

    // Conversions: see the file comment. Integers convert between widths only when the value
    // fits; doubles convert to integers only when they hold a whole number in range.
    template <typename T>
    T convert_cast() const {
        return Converter<T>::from(*this);
    }

    bool operator==(const variant& other) const;
    bool operator!=(const variant& other) const { return !(*this == other); }

private:
    template <typename T, typename Enable = void>
    struct Converter;

    template <typename T>
    static constexpr Type integerType() {
        return sizeof(T) == 1   ? (std::is_signed<T>::value ? Type::Int8 : Type::UInt8)
               : sizeof(T) == 2 ? (std::is_signed<T>::value ? Type::Int16 : Type::UInt16)
               : sizeof(T) == 4 ? (std::is_signed<T>::value ? Type::Int32 : Type::UInt32)
                                : (std::is_signed<T>::value ? Type::Int64 : Type::UInt64);
    }
    template <typename T>
    static constexpr Type typeOf() {
        if constexpr (std::is_same<T, bool>::value)
            return Type::Bool;
        else if constexpr (std::is_integral<T>::value)
            return integerType<T>();
        else if constexpr (std::is_floating_point<T>::value)
            return Type::Double;
        else if constexpr (std::is_same<T, std::string>::value)
            return Type::String;
        else if constexpr (std::is_same<T, VariantList>::value)
            return Type::List;
        else if constexpr (std::is_same<T, VariantMap>::value)
            return Type::Map;
        else if constexpr (std::is_same<T, JSObjectPtr>::value)
            return Type::Object;
        else if constexpr (std::is_same<T, FBNull>::value)
            return Type::Null;
        else
            return Type::Empty;
    }

    bool isSignedInteger() const;
    bool isUnsignedInteger() const;
    [[noreturn]] void fail(const char* target) const;

    // Numeric conversion helpers: every number the variant can hold, checked into range.
    int64_t toInt64(const char* target, int64_t lo, int64_t hi) const;
    uint64_t toUInt64(const char* target, uint64_t hi) const;
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;
    VariantList toList() const;
    VariantMap toMap() const;
    JSObjectPtr toObject() const;

    Type m_type;
    union {
        int64_t i;
        uint64_t u;
    } m_int{};
    double m_double = 0.0;
    std::string m_text;
    std::shared_ptr<const VariantList> m_list;
    std::shared_ptr<const VariantMap> m_map;
    JSObjectPtr m_object;
};

template <typename T>
struct variant::Converter<T,
                          typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value>::type> {
    static T from(const variant& v) {
        if (std::is_signed<T>::value)
            return static_cast<T>(v.toInt64("integer", static_cast<int64_t>(std::numeric_limits<T>::min()),
                                            static_cast<int64_t>(std::numeric_limits<T>::max())));
        return static_cast<T>(v.toUInt64("unsigned integer", static_cast<uint64_t>(std::numeric_limits<T>::max())));
    }
};
template <>
struct variant::Converter<bool> {
    static bool from(const variant& v) { return v.toBool(); }
};
template <typename T>
struct variant::Converter<T, typename std::enable_if<std::is_floating_point<T>::value>::type> {
    static T from(const variant& v) { return static_cast<T>(v.toDouble()); }
};
template <>
struct variant::Converter<std::string> {
    static std::string from(const variant& v) { return v.toString(); }
};
template <>
struct variant::Converter<VariantList> {
    static VariantList from(const variant& v) { return v.toList(); }
};
template <>
struct variant::Converter<VariantMap> {
    static VariantMap from(const variant& v) { return v.toMap(); }
};
template <>
struct variant::Converter<JSObjectPtr> {
    static JSObjectPtr from(const variant& v) { return v.toObject(); }
};
template <>
struct variant::Converter<variant> {
    static variant from(const variant& v) { return v; }
};

// variant_list_of(a)(b)(c): builds a VariantList part by part, in order.
class variant_list_builder {
public:
    variant_list_builder() = default;
    explicit variant_list_builder(const variant& first) { m_list.push_back(first); }
    variant_list_builder& operator()(const variant& next) {
        m_list.push_back(next);
        return *this;
    }
    operator VariantList() const { return m_list; }
    const VariantList& list() const { return m_list; }

private:
    VariantList m_list;
};

inline variant_list_builder variant_list_of() { return variant_list_builder(); }
inline variant_list_builder variant_list_of(const variant& first) { return variant_list_builder(first); }

}  // namespace FB
