// fit::Encode: writes one FIT file (protocol 1.0, profile 7.00) onto a read-write binary stream.
//
// File: a 14-byte header, then definition and data messages, then a 2-byte CRC.
//   header  0E 10 BC 02 | data size (4, LE) | 2E 46 49 54 (".FIT") | CRC of bytes 0-11 (2, LE)
//   definition  40|local, 00 reserved, 00 little endian, global number (2, LE), field count,
//               then per field: number, size, base type
//   data        local, then the fields in the order of the definition
// Open writes a provisional header (data size 0). Write sends a definition only when the last one
// sent for the message's local number does not cover the message: another global number, or a
// field it lacks or holds in fewer bytes; a field the message lacks is written as invalid. Close
// writes the header again with the final data size and its CRC, reads header and data back from
// the stream to compute the file CRC and appends it: the file is then data size + 16 bytes long.
#pragma once

#include "platform/fit/Mesg.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

namespace fit {

class Encode {
public:
    static constexpr uint8_t HEADER_SIZE = 14;
    static constexpr uint8_t PROTOCOL_VERSION = 0x10;  // 1.0
    static constexpr uint16_t PROFILE_VERSION = 700;   // 7.00

    Encode() = default;
    Encode(const Encode&) = delete;
    Encode& operator=(const Encode&) = delete;

    // Takes the stream (not owned; it must outlive the writing) and writes the header at its start.
    void Open(std::iostream& stream);
    // Does nothing before Open or after Close.
    void Write(const Mesg& mesg);
    // False when no stream is open, a write failed, or reading the file back ended early; the
    // stream is let go in every case.
    bool Close();

    // Bytes of every definition and data message written, record headers included.
    uint32_t getDataSize() const { return m_dataSize; }

private:
    struct FieldDefinition {
        uint8_t number;
        uint8_t size;
        BaseType type;
    };
    struct Definition {
        uint16_t globalNumber;
        std::vector<FieldDefinition> fields;
    };

    static bool covers(const Definition& definition, const Mesg& mesg);
    void writeBytes(const std::vector<uint8_t>& bytes);
    void writeHeader(std::ostream& stream);

    std::iostream* m_stream = nullptr;
    uint32_t m_dataSize = 0;
    bool m_failed = false;
    std::array<std::optional<Definition>, 16> m_definitions;
};

}  // namespace fit
