/*
 * Collects written bytes in a pending buffer and cuts requests from its front. feed drops a stale
 * half frame, skips to the next 10 02 and lets parseOne read the frame without changing the
 * buffer. A complete frame leaves whole, a broken one loses only its start bytes, and an
 * incomplete one waits.
 */
#include "simulator/RequestReader.h"

#include "simulator/UnitProtocol.h"

#include <cstddef>

namespace simulator {
namespace {

constexpr size_t HEADER_FIELDS = 4;  // command, attribute, two length bytes

}  // namespace

void RequestReader::reset() { m_pending.clear(); }

RequestReader::Parse RequestReader::parseOne(Request& request, size_t& consumed) const {
    // Index 2 is just past the 10 02 start that feed leaves at the front.
    size_t at = 2;
    // One byte of the stuffed run: a 0x10 must come doubled, anything else stands alone.
    const auto take = [this, &at](uint8_t& out) -> Parse {
        if (at >= m_pending.size()) return Parse::NeedMore;
        out = m_pending[at];
        if (out != WIRE_DLE) {
            ++at;
            return Parse::Complete;
        }
        // A 0x10 as the last byte so far may be the first half of a double, so wait for more.
        if (at + 1 >= m_pending.size()) return Parse::NeedMore;
        if (m_pending[at + 1] != WIRE_DLE) return Parse::Broken;
        at += 2;
        return Parse::Complete;
    };

    uint8_t header[HEADER_FIELDS] = {};
    uint8_t sum = 0;
    for (uint8_t& field : header) {
        const Parse step = take(field);
        if (step != Parse::Complete) return step;
        // The sum is the low byte of the total of the header and payload bytes after undoubling:
        // 22 20 02 00 CC 00 gives 0x110, sent as 0x10.
        sum = static_cast<uint8_t>(sum + field);
    }
    const uint16_t length = static_cast<uint16_t>(header[2] | header[3] << 8);
    if (length > MAX_REQUEST_PAYLOAD) return Parse::Broken;

    std::vector<uint8_t> payload(length);
    for (uint8_t& byte : payload) {
        const Parse step = take(byte);
        if (step != Parse::Complete) return step;
        sum = static_cast<uint8_t>(sum + byte);
    }
    if (at >= m_pending.size()) return Parse::NeedMore;
    const uint8_t sent = m_pending[at];
    // Set even for a wrong sum; feed uses it only for a complete frame.
    consumed = at + 1;
    if (sent != sum) return Parse::Broken;

    request.command = header[0];
    request.attribute = header[1];
    request.payload = std::move(payload);
    return Parse::Complete;
}

std::vector<Request> RequestReader::feed(const std::vector<uint8_t>& bytes, double nowMs) {
    // A gap over the timeout before this write drops the half frame, so bytes of an abandoned
    // write do not join the next one.
    if (!m_pending.empty() && nowMs - m_lastFeedMs > INTER_BYTE_TIMEOUT_MS) m_pending.clear();
    m_lastFeedMs = nowMs;
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());

    std::vector<Request> requests;
    for (;;) {
        // Up to the next start of a frame; a lone 0x10 at the end may be its first half.
        size_t start = 0;
        while (start < m_pending.size() &&
               !(m_pending[start] == WIRE_DLE && (start + 1 == m_pending.size() || m_pending[start + 1] == WIRE_STX)))
            ++start;
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(start));
        // Fewer than two bytes left means nothing or a lone 0x10, kept in case its 0x02 follows.
        if (m_pending.size() < 2) return requests;

        Request request;
        size_t consumed = 0;
        switch (parseOne(request, consumed)) {
        case Parse::NeedMore: return requests;
        case Parse::Complete:
            requests.push_back(std::move(request));
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
            break;
        case Parse::Broken:
            // Resynchronise just past this start: the next 0x10 0x02 may begin a good frame.
            ++m_rejected;
            m_pending.erase(m_pending.begin(), m_pending.begin() + 2);
            break;
        }
    }
}

}  // namespace simulator
