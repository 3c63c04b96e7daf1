// The FIT base types the messages use: the byte that names a type in a definition message, its size,
// and the value that means "no value". A field holding its invalid value reads as absent.
#pragma once

#include <cstdint>

namespace fit {

struct BaseType {
    uint8_t id;
    uint8_t size;
    bool isSigned;
    uint64_t invalid;
    bool isString;

    // The stored values a field of this type can hold. The invalid value lies inside this range
    // for the plain integer types: storing it is allowed and reads as absent.
    double minimum() const { return isSigned ? -static_cast<double>(uint64_t{1} << (size * 8 - 1)) : 0.0; }
    double maximum() const {
        return isSigned ? static_cast<double>((uint64_t{1} << (size * 8 - 1)) - 1)
                        : static_cast<double>((uint64_t{1} << (size * 8)) - 1);
    }
};

inline constexpr BaseType BASE_ENUM{0x00, 1, false, 0xFF, false};
inline constexpr BaseType BASE_SINT8{0x01, 1, true, 0x7F, false};
inline constexpr BaseType BASE_UINT8{0x02, 1, false, 0xFF, false};
inline constexpr BaseType BASE_SINT16{0x83, 2, true, 0x7FFF, false};
inline constexpr BaseType BASE_UINT16{0x84, 2, false, 0xFFFF, false};
inline constexpr BaseType BASE_SINT32{0x85, 4, true, 0x7FFFFFFF, false};
inline constexpr BaseType BASE_UINT32{0x86, 4, false, 0xFFFFFFFF, false};
inline constexpr BaseType BASE_STRING{0x07, 1, false, 0x00, true};
inline constexpr BaseType BASE_UINT8Z{0x0A, 1, false, 0x00, false};
inline constexpr BaseType BASE_UINT16Z{0x8B, 2, false, 0x0000, false};
inline constexpr BaseType BASE_UINT32Z{0x8C, 4, false, 0x00000000, false};
inline constexpr BaseType BASE_BYTE{0x0D, 1, false, 0xFF, false};

}  // namespace fit
