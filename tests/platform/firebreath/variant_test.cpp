/*
 * Pins down how FB::variant keeps, compares and converts the values passed between the plugin and
 * the page, along with variant_list_of, ptr_cast and script_error. A variant keeps the exact width
 * it was made with. convert_cast succeeds only when the value survives unchanged and otherwise
 * throws FB::bad_variant_cast. Numbers become text the way a script prints them, and text becomes
 * a number only when all of it reads as one. Each test builds its own variants, so no state is
 * shared.
 */
#include "platform/firebreath/variant.h"
#include "platform/firebreath/ptr_cast.h"
#include "platform/firebreath/script_error.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using FB::variant;
using Type = FB::variant::Type;

// Each row pairs a variant with the type tag it must report, and type_name in the failure message
// shows what came back instead; the literal and std::string rows both land on String, and 1 << 63
// fits only UInt64.
TEST(Variant, KeepsTheTypeItWasMadeWith) {
    struct Row {
        variant value;
        Type type;
    };
    const Row rows[] = {
        {variant(), Type::Empty},
        {variant(FB::FBNull()), Type::Null},
        {variant(true), Type::Bool},
        {variant(int8_t(-1)), Type::Int8},
        {variant(uint8_t(200)), Type::UInt8},
        {variant(int16_t(-2)), Type::Int16},
        {variant(uint16_t(65535)), Type::UInt16},
        {variant(int32_t(-3)), Type::Int32},
        {variant(uint32_t(4000000000u)), Type::UInt32},
        {variant(int64_t(-4)), Type::Int64},
        {variant(uint64_t(1) << 63), Type::UInt64},
        {variant(2.5), Type::Double},
        {variant("text"), Type::String},
        {variant(std::string("text")), Type::String},
        {variant(FB::VariantList{1, 2}), Type::List},
        {variant(FB::VariantMap{{"result", 1}}), Type::Map},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value.get_type(), row.type) << row.value.type_name();
    EXPECT_TRUE(variant(uint8_t(7)).is_of_type<uint8_t>());
    EXPECT_FALSE(variant(uint8_t(7)).is_of_type<std::string>());
}

// Each conversion keeps the value exactly: widening, a whole double inside the target range,
// numeric text, and both ends of the 64-bit ranges.
TEST(Variant, ConvertsNumbersThatFit) {
    EXPECT_EQ(variant(uint8_t(200)).convert_cast<int32_t>(), 200);
    EXPECT_EQ(variant(65535.0).convert_cast<uint16_t>(), 65535);
    EXPECT_EQ(variant(int32_t(3)).convert_cast<uint16_t>(), 3);
    EXPECT_EQ(variant("42").convert_cast<uint16_t>(), 42);
    EXPECT_EQ(variant(uint64_t(18446744073709551615ull)).convert_cast<uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(variant(int64_t(-9223372036854775807ll - 1)).convert_cast<int64_t>(), -9223372036854775807ll - 1);
    EXPECT_DOUBLE_EQ(variant(uint32_t(7)).convert_cast<double>(), 7.0);
    // An 8-bit number turns into its digits, not into a character, so 255 gives "255".
    EXPECT_EQ(variant(uint8_t(255)).convert_cast<std::string>(), "255");
    EXPECT_EQ(variant(int8_t(-5)).convert_cast<std::string>(), "-5");
    EXPECT_EQ(variant(true).convert_cast<std::string>(), "true");
    EXPECT_TRUE(variant(1.0).convert_cast<bool>());
}

// Every value here is refused as uint16_t: 65536.0 is one past the top, -1 is below zero, 1.5 has
// a fraction, the texts are not whole numbers, and empty, null and a list have no number to give.
TEST(Variant, RefusesConversionsThatLoseTheValue) {
    const variant refusedToUInt16[] = {variant(65536.0), variant(-1),           variant(1.5),
                                       variant("x"),     variant(""),           variant("12abc"),
                                       variant(),        variant(FB::FBNull()), variant(FB::VariantList{})};
    for (const variant& value : refusedToUInt16) {
        EXPECT_THROW(value.convert_cast<uint16_t>(), std::exception) << value.type_name();
        EXPECT_THROW(value.convert_cast<uint16_t>(), FB::bad_variant_cast);
    }
    // 2^63 is one past the largest int64_t, whether it arrives as a uint64_t or as the double
    // 9223372036854775808.0.
    EXPECT_THROW(variant(uint64_t(1) << 63).convert_cast<int64_t>(), std::exception);
    EXPECT_THROW(variant(9223372036854775808.0).convert_cast<int64_t>(), std::exception);
    EXPECT_THROW(variant(1).convert_cast<FB::VariantMap>(), std::exception);
    EXPECT_THROW(variant(FB::VariantMap{}).convert_cast<std::string>(), std::exception);
}

// Doubles print as a script prints a Number: the shortest digits that read back to the same
// double, plain from 1e-6 up to below 1e21 and in exponent form outside that range, so 1e20 keeps
// all its zeros while 1e21 becomes "1e+21". -0 prints as "0", and 9007199254740993.0 is already
// 9007199254740992 once the literal is parsed.
TEST(Variant, NumbersBecomeTextAsAScriptWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        variant value;
        const char* text;
    };
    const Row rows[] = {
        {variant(0.1), "0.1"},
        {variant(0.1 + 0.2), "0.30000000000000004"},
        {variant(-2.5), "-2.5"},
        {variant(123.456), "123.456"},
        {variant(1.0), "1"},
        {variant(100.0), "100"},
        {variant(-0.0), "0"},
        {variant(9007199254740993.0), "9007199254740992"},
        {variant(1e20), "100000000000000000000"},
        {variant(123456789012345678901.0), "123456789012345680000"},
        {variant(1e21), "1e+21"},
        {variant(1.5e300), "1.5e+300"},
        {variant(1.7976931348623157e308), "1.7976931348623157e+308"},
        {variant(0.000001), "0.000001"},
        {variant(0.0000012345), "0.0000012345"},
        {variant(1e-7), "1e-7"},
        {variant(-1.5e-7), "-1.5e-7"},
        {variant(5e-324), "5e-324"},
        {variant(0.5f), "0.5"},
        {variant(std::nan("")), "NaN"},
        {variant(inf), "Infinity"},
        {variant(-inf), "-Infinity"},
        {variant(int64_t(-9223372036854775807ll - 1)), "-9223372036854775808"},
        {variant(uint64_t(18446744073709551615ull)), "18446744073709551615"},
        {variant(uint16_t(0)), "0"},
        {variant(false), "false"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value.convert_cast<std::string>(), row.text) << row.text;
}

// A page's text is a number only when all of it is one, as a script's Number() reads it; blank
// text is refused here although a script would read 0.
TEST(Variant, TextIsANumberOnlyWhenAllOfItIsOne) {
    struct Accepted {
        std::string text;
        double value;
    };
    // Each text reads as 42, or 0, both as uint16_t and as double: white space around it is
    // trimmed, including Unicode spaces and the byte order mark; a plus sign, a trailing point or
    // an exponent is allowed; 0x, 0o and 0b take either case; and "0042" stays decimal.
    const Accepted accepted[] = {
        {"42", 42},
        {" \t42\r\n", 42},
        {"\xC2\xA0"
         "42"
         "\xE3\x80\x80",
         42},  // no-break and ideographic space
        {"\xEF\xBB\xBF"
         "42\xE2\x80\xA8",
         42},  // byte order mark, line separator
        {"+42", 42},
        {"42.0", 42},
        {"42.", 42},
        {"4.2e1", 42},
        {"420E-1", 42},
        {"0x2A", 42},
        {"0X2a", 42},
        {"0o52", 42},
        {"0b101010", 42},
        {"0042", 42},
        {"-0", 0},
    };
    for (const Accepted& row : accepted) {
        EXPECT_EQ(variant(row.text).convert_cast<uint16_t>(), row.value) << row.text;
        EXPECT_EQ(variant(row.text).convert_cast<double>(), row.value) << row.text;
    }
    // Each text is refused for both targets: any NUL byte, blank text, inner or trailing junk,
    // doubled signs, a lone point or exponent, a prefix with no digits or a bad digit, a signed
    // prefixed number, a hex exponent, infinities not spelt "Infinity", NaN, and digit separators.
    const std::string refused[] = {
        std::string("\0", 1),
        std::string("\0x", 2),
        std::string("4\0"
                    "2",
                    3),
        std::string("42\0", 3),
        "",
        "   ",
        "\xC2\xA0",
        "42abc",
        "4 2",
        "1,5",
        "++1",
        "-+1",
        ".",
        "e1",
        "1e",
        "1e+",
        ".e1",
        "0x",
        "0x1G",
        "-0x2A",
        "0b102",
        "0x1p3",
        "inf",
        "nan",
        "NaN",
        "infinity",
        "1_000",
    };
    for (const std::string& text : refused) {
        EXPECT_THROW(variant(text).convert_cast<uint16_t>(), FB::bad_variant_cast) << text;
        EXPECT_THROW(variant(text).convert_cast<double>(), FB::bad_variant_cast) << text;
    }

    // Only doubles take fractions, infinities and signs on every number.
    EXPECT_EQ(variant(" .5 ").convert_cast<double>(), 0.5);
    EXPECT_EQ(variant("-Infinity").convert_cast<double>(), -std::numeric_limits<double>::infinity());
    // "-0" keeps its sign as a double, and hex text past 64 bits still reads as a double, here
    // 2^64.
    EXPECT_TRUE(std::signbit(variant("-0").convert_cast<double>()));
    EXPECT_EQ(variant("0x10000000000000000").convert_cast<double>(), 18446744073709551616.0);
    // Refused as uint16_t: a fraction, a negative, 65536, an infinity, 1e400 (which overflows a
    // double), and 0x10000, which is 65536 again.
    for (const char* text : {"42.5", "-1", "65536", "Infinity", "1e400", "0x10000"})
        EXPECT_THROW(variant(text).convert_cast<uint16_t>(), FB::bad_variant_cast) << text;

    // Whole numbers keep all 64 bits; one past the end of the range is refused.
    EXPECT_EQ(variant("-9223372036854775808").convert_cast<int64_t>(), -9223372036854775807ll - 1);
    EXPECT_EQ(variant("18446744073709551615").convert_cast<uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(variant("0xFFFFFFFFFFFFFFFF").convert_cast<uint64_t>(), 18446744073709551615ull);
    // "-0" is zero and so fits an unsigned type, and "-1e3" is the whole number -1000 written with
    // an exponent.
    EXPECT_EQ(variant("-0").convert_cast<uint64_t>(), 0u);
    EXPECT_EQ(variant("-1e3").convert_cast<int32_t>(), -1000);
    // One past the int64_t top, one below its bottom, and 1e19, which is well past the top of
    // about 9.22e18.
    for (const char* text : {"9223372036854775808", "-9223372036854775809", "1e19"})
        EXPECT_THROW(variant(text).convert_cast<int64_t>(), FB::bad_variant_cast) << text;
    // Both of the first two are 2^64, one past the uint64_t top, and -1 is below zero.
    for (const char* text : {"18446744073709551616", "0x10000000000000000", "-1"})
        EXPECT_THROW(variant(text).convert_cast<uint64_t>(), FB::bad_variant_cast) << text;
}

TEST(Variant, ListsAndMapsCompareByValue) {
    FB::VariantMap map{{"result", FB::VariantList{uint8_t(1), "a"}}};
    variant held(map);
    EXPECT_EQ(held.convert_cast<FB::VariantMap>(), map);
    EXPECT_EQ(held, variant(map));
    EXPECT_NE(variant(uint8_t(1)), variant(uint16_t(1)));  // same number, other width
}

// Each call on the builder appends one part, so a chain lists its parts left to right; with no
// arguments it converts to an empty list.
TEST(VariantListOf, BuildsPartsInOrder) {
    FB::VariantList parts = FB::variant_list_of("write: FT_OK, bytesWritten = ")(uint32_t(7))(uint8_t(2));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], variant("write: FT_OK, bytesWritten = "));
    EXPECT_TRUE(parts[1].is_of_type<uint32_t>());
    EXPECT_TRUE(parts[2].is_of_type<uint8_t>());  // an 8-bit number stays a number
    EXPECT_TRUE(FB::VariantList(FB::variant_list_of()).empty());
}

namespace {
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};
struct Other : Base {};
}  // namespace

// ptr_cast gives the object as the asked type when it really is one, and an empty pointer
// otherwise; a Derived is not an Other.
TEST(PtrCast, CastsDownOrGivesEmpty) {
    boost::shared_ptr<Base> base = boost::make_shared<Derived>();
    EXPECT_TRUE(FB::ptr_cast<Derived>(base));
    EXPECT_FALSE(FB::ptr_cast<Other>(base));
}

// script_error is caught as a std::exception, and what() returns the text it was thrown with.
TEST(ScriptError, BelongsToTheStandardFamily) {
    try {
        throw FB::script_error("The plugin is invalid");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The plugin is invalid");
    }
}
