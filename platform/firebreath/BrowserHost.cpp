/*
 * Carries calls from other threads to the main thread, and lets shutdown release every caller
 * still waiting; one mutex and condition variable guard the shut-down flag and each waiting call's
 * completion.
 */
#include "platform/firebreath/BrowserHost.h"

#include <exception>

namespace FB {

namespace {
const char* const SHUT_DOWN_MESSAGE = "The browser host has shut down";

struct Completion {
    bool finished = false;
    std::exception_ptr error;
};
}  // namespace

void BrowserHost::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second shutdown returns here, so onShutdown runs only once.
        if (m_shutDown) return;
        m_shutDown = true;
    }
    m_finished.notify_all();
    onShutdown();
}

bool BrowserHost::isShutDown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shutDown;
}

bool BrowserHost::ScheduleOnMainThread(const boost::function<void()>& call) {
    if (isShutDown()) return false;
    return postToMainThread(call);
}

void BrowserHost::runOnMainThreadAndWait(const boost::function<void()>& call) {
    if (isMainThread()) {
        call();
        return;
    }
    // Shared with the queued call, so it outlives this frame when shutdown releases the waiter
    // first.
    auto completion = std::make_shared<Completion>();
    bool posted = ScheduleOnMainThread([this, completion, call] {
        std::exception_ptr error;
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            completion->error = error;
            completion->finished = true;
        }
        m_finished.notify_all();
    });
    if (!posted) throw script_error(SHUT_DOWN_MESSAGE);

    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes on the call's completion or on shutdown, whichever comes first.
    m_finished.wait(lock, [&] { return completion->finished || m_shutDown; });
    // Shutdown released the wait before the call ran.
    if (!completion->finished) throw script_error(SHUT_DOWN_MESSAGE);
    if (completion->error) std::rethrow_exception(completion->error);
}

}  // namespace FB
