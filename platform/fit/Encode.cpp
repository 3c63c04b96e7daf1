/*
 * Writes a FIT file through one stream that Open stores, Write uses and Close releases, and these
 * calls must come in that order. writeBytes sends every message record, adds its length to
 * m_dataSize and sets m_failed when the stream fails or the size would pass 32 bits. m_definitions
 * remembers the last definition sent for each of the 16 local numbers, and Write checks it to
 * decide when a new one is needed. Close uses the final m_dataSize for both the rewritten header
 * and the read-back that yields the file CRC.
 */
#include "platform/fit/Encode.h"

#include "platform/fit/Crc.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>

namespace fit {

namespace {

// The 0x40 bit marks a record as a definition, and the local number is OR'd into the low four
// bits.
constexpr uint8_t DEFINITION_HEADER = 0x40;
constexpr uint8_t ARCHITECTURE_LITTLE_ENDIAN = 0;
// Close reads back in pieces of this size, so a file of any length needs only a fixed stack
// buffer.
constexpr size_t READ_BACK_CHUNK = 4096;

}  // namespace

// Clearing the definitions means that none sent to an earlier file is reused, and the header goes
// out with a data size of 0.
void Encode::Open(std::iostream& stream) {
    m_stream = &stream;
    m_dataSize = 0;
    m_failed = false;
    for (auto& definition : m_definitions) definition.reset();
    writeHeader(stream);
}

void Encode::Write(const Mesg& mesg) {
    if (!m_stream) return;
    // With only 16 slots, local 17 folds onto slot 1 and causes a new definition if its global
    // number differs.
    const uint8_t local = mesg.localNumber() & 0x0F;
    std::optional<Definition>& definition = m_definitions[local];

    // A definition holding field 0 in 4 bytes and field 1 in 2 bytes covers a message with only
    // field 0, so no definition is sent and field 1 is written as invalid.
    if (!definition || !covers(*definition, mesg)) {
        Definition fresh{mesg.globalNumber(), {}};
        std::vector<uint8_t> bytes{static_cast<uint8_t>(DEFINITION_HEADER | local),
                                   0,
                                   ARCHITECTURE_LITTLE_ENDIAN,
                                   static_cast<uint8_t>(mesg.globalNumber() & 0xFF),
                                   static_cast<uint8_t>(mesg.globalNumber() >> 8),
                                   static_cast<uint8_t>(mesg.fields().size())};
        for (const Mesg::Field& field : mesg.fields()) {
            // A definition stores each field size in a single byte.
            const auto size = static_cast<uint8_t>(field.bytes.size());
            fresh.fields.push_back(FieldDefinition{field.number, size, field.type});
            bytes.push_back(field.number);
            bytes.push_back(size);
            bytes.push_back(field.type.id);
        }
        writeBytes(bytes);
        definition = std::move(fresh);
    }

    // A data record's header is the bare local number, with the 0x40 bit clear.
    std::vector<uint8_t> bytes{local};
    // The loop walks the definition's slots, not the message's fields, so the order and sizes
    // match the definition byte for byte.
    for (const FieldDefinition& slot : definition->fields) {
        const Mesg::Field* field = mesg.findField(slot.number);
        if (!field) {
            const std::vector<uint8_t> invalid = invalidBytes(slot.type, slot.size);
            bytes.insert(bytes.end(), invalid.begin(), invalid.end());
            continue;
        }
        bytes.insert(bytes.end(), field->bytes.begin(), field->bytes.end());
        // Only text can be shorter than its slot; the NUL padding keeps it terminated.
        bytes.resize(bytes.size() + (slot.size - field->bytes.size()), 0);
    }
    writeBytes(bytes);
}

bool Encode::Close() {
    if (!m_stream) return false;
    std::iostream& stream = *m_stream;
    m_stream = nullptr;
    // When a write failed, Close returns before rewriting the header, so the provisional header
    // stays.
    if (m_failed || !stream) return false;

    writeHeader(stream);
    stream.flush();
    if (!stream) return false;

    // The CRC is taken from what the stream really holds, so a file that did not take every byte
    // fails here instead of getting a CRC over bytes it lacks.
    stream.seekg(0);
    // With 100 data bytes, it reads 114 bytes, writes the CRC at offset 114, and the file totals
    // 116 bytes.
    uint64_t remaining = uint64_t{HEADER_SIZE} + m_dataSize;
    uint16_t crc = 0;
    char chunk[READ_BACK_CHUNK];
    while (remaining > 0) {
        const auto wanted = static_cast<std::streamsize>(std::min<uint64_t>(remaining, sizeof chunk));
        stream.read(chunk, wanted);
        // A short read returns false without appending a CRC.
        if (stream.gcount() != wanted) return false;
        crc = computeCrc16(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(wanted), crc);
        remaining -= static_cast<uint64_t>(wanted);
    }

    // The put position is set explicitly so the CRC lands right after the data.
    stream.seekp(static_cast<std::streamoff>(uint64_t{HEADER_SIZE} + m_dataSize));
    const char tail[2] = {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
    stream.write(tail, 2);
    stream.flush();
    return static_cast<bool>(stream);
}

// A definition slot the message lacks does not break coverage. The same field number with a
// different base type, or with more bytes than the slot, does.
bool Encode::covers(const Definition& definition, const Mesg& mesg) {
    if (definition.globalNumber != mesg.globalNumber()) return false;
    for (const Mesg::Field& field : mesg.fields()) {
        bool found = false;
        for (const FieldDefinition& slot : definition.fields) {
            if (slot.number == field.number) {
                found = slot.type.id == field.type.id && slot.size >= field.bytes.size();
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

void Encode::writeBytes(const std::vector<uint8_t>& bytes) {
    // Testing size against max - m_dataSize avoids wrap-around: with m_dataSize at 0xFFFFFFF0, 32
    // bytes fail.
    if (bytes.size() > std::numeric_limits<uint32_t>::max() - m_dataSize) {
        // The header cannot state a larger file: stop here and let Close report it.
        m_failed = true;
        return;
    }
    m_stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!*m_stream) m_failed = true;
    m_dataSize += static_cast<uint32_t>(bytes.size());
}

void Encode::writeHeader(std::ostream& stream) {
    // Bytes 4 to 7 hold the data size, low byte first.
    uint8_t header[HEADER_SIZE] = {HEADER_SIZE,
                                   PROTOCOL_VERSION,
                                   static_cast<uint8_t>(PROFILE_VERSION & 0xFF),
                                   static_cast<uint8_t>(PROFILE_VERSION >> 8),
                                   static_cast<uint8_t>(m_dataSize),
                                   static_cast<uint8_t>(m_dataSize >> 8),
                                   static_cast<uint8_t>(m_dataSize >> 16),
                                   static_cast<uint8_t>(m_dataSize >> 24),
                                   '.',
                                   'F',
                                   'I',
                                   'T',
                                   0,
                                   0};
    // The CRC covers bytes 0 to 11, and bytes 12 and 13 receive it.
    const uint16_t crc = computeCrc16(header, 12);
    header[12] = static_cast<uint8_t>(crc & 0xFF);
    header[13] = static_cast<uint8_t>(crc >> 8);
    // Seeking to 0 lets both Open and Close write over the start of the file.
    stream.seekp(0);
    stream.write(reinterpret_cast<const char*>(header), HEADER_SIZE);
    if (!stream) m_failed = true;
}

}  // namespace fit
