#pragma once

// Runs tasks at set times of the win32 clock on one thread of its own, in time order (tasks due
// at the same time in the order they were given). A simulated device uses it to send its answer
// bytes later, in pieces, as a device on a serial line does.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace ftd2xx {

class ClockScheduler {
public:
    ClockScheduler() = default;
    // Drops the tasks not yet run and waits for the one that runs, if any.
    ~ClockScheduler();
    ClockScheduler(const ClockScheduler&) = delete;
    ClockScheduler& operator=(const ClockScheduler&) = delete;

    // `task` runs without any lock of the scheduler held, so it may schedule more.
    void runAt(double clockMs, std::function<void()> task);
    void cancelAll();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<double, std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // started with the first task
};

}  // namespace ftd2xx
