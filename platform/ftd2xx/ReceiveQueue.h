#pragma once

// The driver's receive side of one open port: bytes that arrived and wait to be read, the event
// registered for notification, and the stopped state of the IN task. Arrivals come from the
// backend's own thread; reads, purges and registration from the caller's threads.

#include "platform/win32/Event.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ftd2xx {

class ReceiveQueue {
public:
    // Far above any answer of the head unit; bytes beyond it are dropped as a real driver's
    // buffer overruns, instead of letting a runaway sender grow memory without bound.
    static constexpr size_t CAPACITY = 1u << 20;

    // Replaces the registered event (null or a mask of 0 drops it). When bytes already wait and
    // the mask asks for them, the new event is signalled at once, so a registration made just
    // after an arrival does not miss it.
    void setNotification(uint32_t mask, std::shared_ptr<win32::Event> event);

    // Bytes arrive. While the IN task is stopped they are held back, as a device keeps them.
    void push(const uint8_t* bytes, size_t count);

    // A backend that reads the device on its own thread and pushes afterwards notes this mark
    // before each read (under the lock its purges are made under) and passes it with the bytes
    // it got. When a purge came in between, the
    // bytes are dropped: they left the device before the purge and were meant to go with it,
    // and would otherwise be read as the answer to the next request.
    uint64_t readMark() const;
    void push(const uint8_t* bytes, size_t count, uint64_t readMark);

    // A modem or line status event (FT_EVENT_MODEM_STATUS, FT_EVENT_LINE_STATUS) with no data.
    void signalStatus(uint32_t eventBit);

    uint32_t size() const;

    // Waits up to `timeoutMs` clock milliseconds for `count` bytes, then takes what is there, up
    // to `count`. A closed queue returns at once.
    uint32_t read(uint8_t* out, uint32_t count, uint32_t timeoutMs);

    // Empties the waiting bytes and the held-back ones, and outdates every read mark given so far.
    void purge();

    void stopInTask();
    void restartInTask();

    // Ends the port's life: wakes readers, drops the event and every later arrival.
    void close();

private:
    // Bytes arrive; with a read mark, only when no purge has come since it was noted.
    void add(const uint8_t* bytes, size_t count, std::optional<uint64_t> readMark);
    void announceArrival();
    void notify(uint32_t eventBit);

    // Guards the bytes, the registered event and its mask, the purge count; taken under the link's
    // and a device's locks, released before the event is signalled.
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<uint8_t> m_bytes;
    std::vector<uint8_t> m_held;
    uint32_t m_mask = 0;
    std::shared_ptr<win32::Event> m_event;
    uint64_t m_purges = 0;
    bool m_stopped = false;
    bool m_closed = false;
};

}  // namespace ftd2xx
