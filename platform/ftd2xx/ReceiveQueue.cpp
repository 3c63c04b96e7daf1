/*
 * Keeps one port's received bytes under a single mutex. add appends them, or sets them aside while
 * the IN task is stopped, within a shared capacity and only when their read mark is current. read
 * waits on a condition variable, and events are signalled only after the mutex is released.
 */
#include "platform/ftd2xx/ReceiveQueue.h"

#include "platform/ftd2xx/FtTypes.h"
#include "platform/win32/ClockWait.h"

#include <algorithm>

namespace ftd2xx {

void ReceiveQueue::setNotification(uint32_t mask, std::shared_ptr<win32::Event> event) {
    std::shared_ptr<win32::Event> signalNow;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return;
        // A null event forces the mask to 0, and a mask of 0 drops the event, so the two are
        // either both set or both clear.
        m_mask = event ? mask : 0;
        m_event = m_mask != 0 ? std::move(event) : nullptr;
        if ((m_mask & FT_EVENT_RXCHAR) != 0 && !m_bytes.empty()) signalNow = m_event;
    }
    if (signalNow) signalNow->set();
}

void ReceiveQueue::push(const uint8_t* bytes, size_t count) { add(bytes, count, std::nullopt); }

uint64_t ReceiveQueue::readMark() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_purges;
}

void ReceiveQueue::push(const uint8_t* bytes, size_t count, uint64_t readMark) { add(bytes, count, readMark); }

void ReceiveQueue::add(const uint8_t* bytes, size_t count, std::optional<uint64_t> readMark) {
    if (count == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || (readMark && *readMark != m_purges)) return;
        // Waiting and held bytes share the capacity. Example: with 1,048,000 bytes waiting and
        // 4,096 arriving there is room for 576, and the other 3,520 are dropped.
        const size_t room = CAPACITY - std::min(CAPACITY, m_bytes.size() + m_held.size());
        const size_t taken = std::min(room, count);
        if (m_stopped) {
            m_held.insert(m_held.end(), bytes, bytes + taken);
            return;
        }
        m_bytes.insert(m_bytes.end(), bytes, bytes + taken);
        // A full queue takes nothing and announces nothing.
        if (taken == 0) return;
    }
    announceArrival();
}

void ReceiveQueue::announceArrival() {
    m_arrived.notify_all();
    notify(FT_EVENT_RXCHAR);
}

void ReceiveQueue::signalStatus(uint32_t eventBit) { notify(eventBit); }

void ReceiveQueue::notify(uint32_t eventBit) {
    std::shared_ptr<win32::Event> event;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if ((m_mask & eventBit) != 0) event = m_event;
    }
    if (event) event->set();
}

uint32_t ReceiveQueue::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_bytes.size());
}

uint32_t ReceiveQueue::read(uint8_t* out, uint32_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes on close or once count bytes wait; on timeout it takes fewer, possibly none.
    win32::waitOnClock(m_arrived, lock, timeoutMs, [&] { return m_closed || m_bytes.size() >= count; });
    const uint32_t taken = static_cast<uint32_t>(std::min<size_t>(count, m_bytes.size()));
    std::copy_n(m_bytes.begin(), taken, out);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + taken);
    return taken;
}

void ReceiveQueue::purge() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
    m_held.clear();
    ++m_purges;
}

void ReceiveQueue::stopInTask() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
}

void ReceiveQueue::restartInTask() {
    bool arrived = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A restart without a stop changes nothing.
        if (!m_stopped) return;
        m_stopped = false;
        arrived = !m_held.empty();
        // Held bytes came after the waiting ones, so appending them keeps the order.
        m_bytes.insert(m_bytes.end(), m_held.begin(), m_held.end());
        m_held.clear();
    }
    if (arrived) announceArrival();
}

void ReceiveQueue::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_mask = 0;
        m_event.reset();
        m_bytes.clear();
        m_held.clear();
    }
    m_arrived.notify_all();
}

}  // namespace ftd2xx
