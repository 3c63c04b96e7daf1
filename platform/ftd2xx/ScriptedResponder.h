#pragma once

// A responder a test scripts: each write takes the next queued reply; when the queue is empty
// the fallback reply answers (silence unless set).

#include "platform/ftd2xx/SimulatedReply.h"
#include "platform/ftd2xx/SimulatedResponder.h"

#include <deque>
#include <mutex>

namespace ftd2xx {

class ScriptedResponder : public SimulatedResponder {
public:
    void enqueue(SimulatedReply reply);
    void setFallback(SimulatedReply reply);
    size_t pending() const;

    void onWrite(SimulatedDevice& device, const std::vector<uint8_t>& bytes) override;

private:
    // Guards the scripted replies; taken under the link's lock, released before a reply is
    // delivered.
    mutable std::mutex m_mutex;
    std::deque<SimulatedReply> m_replies;
    SimulatedReply m_fallback;
};

}  // namespace ftd2xx
