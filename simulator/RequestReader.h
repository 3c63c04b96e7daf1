// The unit's receiver: turns the bytes the host writes into requests.
//
// A request is laid out like an answer (see AnswerFrame.h) with the attribute 0x20, but only the
// bytes between the start bytes and the sum are stuffed: the sum byte is sent once, even when it is
// 0x10. The acknowledgement of page 0x00CC, whose sum is 0x10:
//
//   10 02 22 20 02 00 CC 00 10
//
// Because the payload length is known before the sum arrives, the sum byte is never mistaken for
// the first half of a double. The receiver checks the sum and drops a frame that does not match,
// as the unit would: it stays silent and the host sends again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simulator {

struct Request {
    uint8_t command;
    uint8_t attribute;
    std::vector<uint8_t> payload;  // without doubles
};

class RequestReader {
public:
    // The longest payload of any request the unit knows (the ride-detail request has 6); a longer
    // length field means the receiver is out of step, and it looks for the next start instead.
    static constexpr uint16_t MAX_REQUEST_PAYLOAD = 64;
    // Bytes of a frame that stop arriving for this long are dropped: the next write starts afresh.
    static constexpr double INTER_BYTE_TIMEOUT_MS = 50.0;

    // Bytes written at clock time `nowMs`; returns the requests they complete, in order.
    std::vector<Request> feed(const std::vector<uint8_t>& bytes, double nowMs);

    // Forgets a frame half received (the port was closed or reopened).
    void reset();

    // Frames dropped for a wrong sum or a broken layout since construction.
    uint32_t rejectedFrames() const { return m_rejected; }

private:
    enum class Parse { Complete, NeedMore, Broken };

    // Tries to read one frame at the start of m_pending.
    Parse parseOne(Request& request, size_t& consumed) const;

    std::vector<uint8_t> m_pending;
    double m_lastFeedMs = 0.0;
    uint32_t m_rejected = 0;
};

}  // namespace simulator
