// Base64 text of a byte run: the RFC 4648 alphabet, no line breaks, "=" padding to whole groups
// of four characters, so n bytes give 4 x ceil(n / 3) characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string toBase64(const uint8_t* bytes, size_t count);
