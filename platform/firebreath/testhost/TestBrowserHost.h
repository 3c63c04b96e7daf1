// An in-process browser host for unit tests.
//
// The thread that makes the host is its main thread; the test pumps its queue (pump, pumpUntil)
// the way a browser's event loop would. Its window is a scriptable object with a "console" whose
// log calls are recorded with their arguments and the thread that ran them. Switches let a test
// take the window or its console away, make the console throw, or shut the host down.
#pragma once

#include "platform/firebreath/BrowserHost.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace FB {

struct ConsoleCall {
    VariantList args;        // what console.log received, exactly as passed
    std::thread::id thread;  // the thread that ran the call
};

class TestBrowserHost : public BrowserHost {
public:
    enum class WindowMode { Normal, NoWindow, NoConsole, ThrowingConsole };

    TestBrowserHost();
    ~TestBrowserHost() override;

    DOM::WindowPtr getDOMWindow() override;
    void freeRetainedObjects() override;
    bool isMainThread() const override;

    // Runs every queued main-thread call, including calls queued while pumping; returns the count.
    int pump();
    // Pumps until the condition holds or the time-out has passed; returns the condition's value.
    // The time-out only guards a broken test: conditions are meant to come true.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Waits, without pumping, until a call from another thread is queued for the main thread;
    // false when none comes within the time-out, which only guards a broken test.
    bool waitForQueuedCall(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    void setWindowMode(WindowMode mode);
    WindowMode windowMode() const;

    std::vector<ConsoleCall> consoleCalls() const;
    void clearConsole();
    int freeRetainedObjectsCount() const;

    // Used by the host's page objects.
    void recordConsoleCall(const VariantList& args);

protected:
    bool postToMainThread(const boost::function<void()>& call) override;
    void onShutdown() override;

private:
    const std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<boost::function<void()>> m_queue;
    WindowMode m_windowMode = WindowMode::Normal;
    std::vector<ConsoleCall> m_consoleCalls;
    int m_freeRetainedObjects = 0;
    JSObjectPtr m_window;
};

typedef boost::shared_ptr<TestBrowserHost> TestBrowserHostPtr;

// A page function registered as an event listener: records each call (its arguments and the thread
// that ran it). Calls reach it only through the host's main-thread queue.
class TestEventListener : public JSObject {
public:
    explicit TestEventListener(TestBrowserHost* host) : m_host(host) {}

    bool HasProperty(const std::string&) const override { return false; }
    variant GetProperty(const std::string&) const override { return variant(); }
    variant Invoke(const std::string& method, const VariantList& args) override;
    bool InvokeAsync(const std::string& method, const VariantList& args) override;

    std::vector<ConsoleCall> calls() const;

private:
    TestBrowserHost* m_host;
    mutable std::mutex m_mutex;
    std::vector<ConsoleCall> m_calls;
};

}  // namespace FB
