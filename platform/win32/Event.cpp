#include "Event.h"

#include "Clock.h"

namespace win32 {

Event::Event(bool manualReset, bool initialState) : m_signalled(initialState), m_manualReset(manualReset)
{
}

void Event::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    // An auto-reset event releases one waiter per signal; waking all lets each re-check, and
    // only the first one to take the lock consumes it.
    m_changed.notify_all();
}

void Event::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::wait(DWORD ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ms == INFINITE) {
        m_changed.wait(lock, [this] { return m_signalled; });
    } else {
        const double deadline = clockNowMs() + ms;
        while (!m_signalled) {
            const double remaining = deadline - clockNowMs();
            if (remaining <= 0.0)
                return false;
            m_changed.wait_for(lock, realDuration(remaining));
        }
    }
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

}  // namespace win32
