// Walks the messages of a FIT file as the bytes lay them out, for what the checker's report does
// not show: the order of all messages, where definitions were written, and the stored bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct WalkedMessage {
    uint16_t globalNumber = 0;
    bool definedJustBefore = false;  // a definition message came right before this data message
    std::map<uint8_t, std::vector<uint8_t>> fields;

    bool has(uint8_t field) const { return fields.count(field) != 0; }
    // The field's bytes as a little-endian unsigned number; throws when the field is absent.
    uint64_t unsignedValue(uint8_t field) const;
};

struct WalkedFile {
    std::vector<uint8_t> bytes;
    uint32_t dataSize = 0;
    std::vector<WalkedMessage> messages;

    std::vector<uint16_t> order() const;  // the global numbers of the data messages, in file order
};

std::vector<uint8_t> readFileBytes(const std::string& file);
// Throws std::runtime_error on a malformed file.
WalkedFile walkFitFile(const std::string& file);
WalkedFile walkFitBytes(std::vector<uint8_t> bytes);

}  // namespace testsupport
