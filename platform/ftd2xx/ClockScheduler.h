#pragma once

// Runs tasks at set times of the win32 clock on one thread of its own, in time order (tasks due
// at the same time in the order they were given). A simulated device uses it to send its answer
// bytes later, in pieces, as a device on a serial line does.

#include "platform/win32/Clock.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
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

    // Guards the tasks waiting for their time; taken under a simulated device's lock (a close
    // cancels them), released while a task runs.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    struct Task {
        std::function<void()> run;
        // A task is a deadline of the clock from the moment it is given: a test that moves a
        // stopped clock to the next deadline sees it before the scheduler's thread waits for it.
        std::unique_ptr<win32::detail::TimedWaitEntry> due;
    };
    std::multimap<double, Task> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // started with the first task
};

}  // namespace ftd2xx
