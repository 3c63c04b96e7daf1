// The Base64 text a ride download hands to the page, read back into bytes for the tests that compare
// it with the FIT file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of standard Base64 text (padding "=" ends it). A character outside the alphabet fails
// the running test and gives no bytes, so a mangled text never compares equal by accident.
std::vector<uint8_t> fromBase64(const std::string& text);

}  // namespace testsupport
