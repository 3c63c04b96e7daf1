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
    // Waits, running nothing, until at least `count` calls are queued: the main thread stands still
    // while other threads queue their work. The time-out only guards a broken test.
    bool waitUntilQueued(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    void setWindowMode(WindowMode mode);
    WindowMode windowMode() const;

    std::vector<ConsoleCall> consoleCalls() const;
    void clearConsole();
    // Called with each console.log call's arguments once it is recorded, on the thread that ran
    // it: a test acts at the moment a given line is written.
    void setConsoleHook(std::function<void(const VariantList& args)> hook);
    int freeRetainedObjectsCount() const;

    // Used by the host's page objects.
    void recordConsoleCall(const VariantList& args);

protected:
    bool postToMainThread(const boost::function<void()>& call) override;
    void onShutdown() override;

private:
    const std::thread::id m_mainThread;
    // Guards the members below; a leaf lock, taken under the link's lock by the posts of its steps.
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<boost::function<void()>> m_queue;
    WindowMode m_windowMode = WindowMode::Normal;
    std::vector<ConsoleCall> m_consoleCalls;
    std::function<void(const VariantList&)> m_consoleHook;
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
    bool InvokeAsync(const std::string& method, const VariantList& args, const AsyncFailure& failed) override;

    std::vector<ConsoleCall> calls() const;

private:
    TestBrowserHost* m_host;
    // Guards m_calls; a leaf lock, taken on the main thread only with no other lock held.
    mutable std::mutex m_mutex;
    std::vector<ConsoleCall> m_calls;
};

}  // namespace FB
