#include "platform/ftd2xx/ClockScheduler.h"

#include "platform/win32/ClockWait.h"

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
        m_tasks.emplace(clockMs, Task{std::move(task), std::make_unique<win32::detail::TimedWaitEntry>(clockMs)});
        if (!m_thread.joinable()) m_thread = std::thread(&ClockScheduler::run, this);
    }
    m_changed.notify_all();
}

void ClockScheduler::cancelAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.clear();
    }
    // The thread stops waiting for a deadline that no task has any more.
    m_changed.notify_all();
}

void ClockScheduler::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const double due = m_tasks.begin()->first;
        // A new earlier task, a cancel or a stop ends the wait early; the loop looks again.
        if (win32::waitOnClockUntil(m_changed, lock, due,
                                    [&] { return m_stopping || m_tasks.empty() || m_tasks.begin()->first != due; }))
            continue;
        const auto first = m_tasks.begin();
        Task task = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        task.run();
        // Only now is the delivery over: a stopped clock is not moved on before what it
        // delivers has arrived.
        task.due.reset();
        lock.lock();
    }
}

}  // namespace ftd2xx
