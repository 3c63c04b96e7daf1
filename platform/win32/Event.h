#pragma once

// A Windows event object: signalled or not, auto-reset (a wait that sees it signalled consumes
// the signal) or manual-reset. Waits run on the win32 clock and on std primitives, so a
// boost::thread interruption never ends one early.

#include "platform/win32/WinTypes.h"

#include <condition_variable>
#include <mutex>

namespace win32 {

class Event {
public:
    Event(bool manualReset, bool initialState);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();

    // True when the event was signalled within `ms` clock milliseconds (INFINITE: no limit).
    bool wait(DWORD ms);

private:
    // Guards the signalled state; only the clock's lock is taken under it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
    const bool m_manualReset;
};

}  // namespace win32
