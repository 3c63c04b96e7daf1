#include "platform/ftd2xx/ClockScheduler.h"

#include "platform/win32/Clock.h"

namespace ftd2xx {

ClockScheduler::~ClockScheduler() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void ClockScheduler::runAt(double clockMs, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return;
        m_tasks.emplace(clockMs, std::move(task));
        if (!m_thread.joinable()) m_thread = std::thread(&ClockScheduler::run, this);
    }
    m_changed.notify_all();
}

void ClockScheduler::cancelAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.clear();
}

void ClockScheduler::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto first = m_tasks.begin();
        const double remaining = first->first - win32::clockNowMs();
        if (remaining > 0.0) {
            // Woken early by a new task, a cancel or a stop, the loop looks again.
            m_changed.wait_for(lock, win32::realDuration(remaining));
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace ftd2xx
