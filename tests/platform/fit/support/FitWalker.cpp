/*
 * Parses a FIT file's record stream so tests can inspect it. walkFitFile reads the bytes with
 * readFileBytes and passes them to walkFitBytes. walkFitBytes checks the 14-byte header, takes the
 * data size from it and reads records up to that size, keeping definitions in sixteen local slots.
 * Each data message keeps its global number, its field bytes by field number, and whether a
 * definition came just before it. Malformed input throws std::runtime_error instead of giving back
 * a partial walk.
 */
#include "tests/platform/fit/support/FitWalker.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

// Builds the value from at most the first eight bytes, low byte first: bytes {0x34, 0x12} give
// 0x1234, bytes past the eighth are ignored, and an empty field gives 0.
uint64_t WalkedMessage::unsignedValue(uint8_t field) const {
    auto it = fields.find(field);
    if (it == fields.end()) throw std::runtime_error("field " + std::to_string(field) + " is absent");
    uint64_t value = 0;
    for (size_t i = 0; i < it->second.size() && i < 8; ++i) value |= uint64_t{it->second[i]} << (8 * i);
    return value;
}

// Only data messages are stored, so definition records never appear in this order.
std::vector<uint16_t> WalkedFile::order() const {
    std::vector<uint16_t> numbers;
    for (const WalkedMessage& message : messages) numbers.push_back(message.globalNumber);
    return numbers;
}

// Binary mode keeps the bytes exactly as stored, with no line-ending translation.
std::vector<uint8_t> readFileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WalkedFile walkFitFile(const std::string& file) { return walkFitBytes(readFileBytes(file)); }

WalkedFile walkFitBytes(std::vector<uint8_t> bytes) {
    WalkedFile walked;
    walked.bytes = std::move(bytes);
    const std::vector<uint8_t>& b = walked.bytes;
    // Only the 14-byte header form is accepted: its first byte holds the header size, and bytes 4
    // to 7 hold the data size, low byte first.
    if (b.size() < 14 || b[0] != 14) throw std::runtime_error("no 14-byte FIT header");
    walked.dataSize = uint32_t{b[4]} | uint32_t{b[5]} << 8 | uint32_t{b[6]} << 16 | uint32_t{b[7]} << 24;
    // Records take bytes 14 up to end, and the check below also requires two more bytes after
    // them: a data size of 100 gives end 114 and needs a file of at least 116 bytes.
    const size_t end = 14 + size_t{walked.dataSize};
    if (end + 2 > b.size()) throw std::runtime_error("file shorter than its header says");

    struct Slot {
        uint8_t number;
        uint8_t size;
    };
    struct Definition {
        bool known = false;
        uint16_t globalNumber = 0;
        std::vector<Slot> slots;
    };
    // Indexed by the low four bits of each record header; a later definition on the same local
    // number replaces the earlier one for the data messages that follow.
    Definition definitions[16];
    // Set by a definition and cleared by the next data message, so only the first data message
    // after a definition gets definedJustBefore.
    bool defined = false;
    size_t pos = 14;
    // Bounds every read by end, not by the buffer size, so a message can never run into the two
    // bytes after the data.
    auto need = [&](size_t count) {
        if (pos + count > end) throw std::runtime_error("message crosses the end of the data");
    };
    while (pos < end) {
        const uint8_t header = b[pos++];
        Definition& definition = definitions[header & 0x0F];
        // Bit 0x40 marks a definition: five fixed bytes (the first is skipped, then the byte
        // order, the two-byte global number and the field count), then three bytes per field, of
        // which only number and size are kept.
        if (header & 0x40) {
            need(5);
            if (b[pos + 1] != 0) throw std::runtime_error("not little endian");
            definition.known = true;
            definition.globalNumber = static_cast<uint16_t>(b[pos + 2] | b[pos + 3] << 8);
            const uint8_t count = b[pos + 4];
            pos += 5;
            need(3 * size_t{count});
            definition.slots.clear();
            for (uint8_t i = 0; i < count; ++i, pos += 3) definition.slots.push_back(Slot{b[pos], b[pos + 1]});
            defined = true;
            continue;
        }
        // A data record whose local number has had no definition yet throws.
        if (!definition.known) throw std::runtime_error("data message without definition");
        WalkedMessage message;
        message.globalNumber = definition.globalNumber;
        message.definedJustBefore = defined;
        defined = false;
        for (const Slot& slot : definition.slots) {
            need(slot.size);
            std::vector<uint8_t> value(b.begin() + static_cast<std::ptrdiff_t>(pos),
                                       b.begin() + static_cast<std::ptrdiff_t>(pos + slot.size));
            // If a field number repeats within one definition, only the bytes read last are kept
            // for it.
            message.fields[slot.number] = std::move(value);
            pos += slot.size;
        }
        walked.messages.push_back(std::move(message));
    }
    return walked;
}

}  // namespace testsupport
