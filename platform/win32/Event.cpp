#include "platform/win32/Event.h"

#include "platform/win32/ClockWait.h"

namespace win32 {

Event::Event(bool manualReset, bool initialState) : m_signalled(initialState), m_manualReset(manualReset) {}

void Event::set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    // An auto-reset event releases one waiter per signal; waking all lets each re-check, and
    // only the first one to take the lock consumes it.
    m_changed.notify_all();
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::wait(DWORD ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!waitOnClock(m_changed, lock, ms, [this] { return m_signalled; })) return false;
    if (!m_manualReset) m_signalled = false;
    return true;
}

}  // namespace win32
