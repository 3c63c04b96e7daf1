/*
 * Hands out scripted replies in queue order under a mutex, and falls back to a reusable default
 * once the queue runs dry.
 */
#include "platform/ftd2xx/ScriptedResponder.h"

#include "platform/ftd2xx/SimulatedDevice.h"

namespace ftd2xx {

void ScriptedResponder::enqueue(SimulatedReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

void ScriptedResponder::setFallback(SimulatedReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fallback = std::move(reply);
}

size_t ScriptedResponder::pending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replies.size();
}

// The written bytes are ignored: the reply depends only on the order of the writes.
void ScriptedResponder::onWrite(SimulatedDevice& device, const std::vector<uint8_t>&) {
    SimulatedReply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_replies.empty()) {
            // Copied, not moved, so the fallback answers every later write.
            reply = m_fallback;
        } else {
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        }
    }
    // Delivered after the mutex is released.
    device.deliverReply(reply);
}

}  // namespace ftd2xx
