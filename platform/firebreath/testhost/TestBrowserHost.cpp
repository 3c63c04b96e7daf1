/*
 * Implements the test browser host: a main-thread queue that the test drains by hand, a window
 * whose console records its log calls, and listeners that record their calls. Page objects check
 * shutdown first, then carry each call to the main thread through CallOnMainThread, or queue it
 * through ScheduleOnMainThread when asynchronous. One mutex guards the queue, the window mode, the
 * records and the hook. Queued calls and the hook run with that mutex released, so they can take
 * it again. onShutdown empties the queue, so calls posted before it never run.
 */
#include "platform/firebreath/testhost/TestBrowserHost.h"

#include <boost/make_shared.hpp>

namespace FB {

namespace {

// Captures a shared reference, so the object lives until the queued call runs or is dropped.
bool invokeLater(TestBrowserHost* host, const JSObjectPtr& self, const std::string& method, const VariantList& args,
                 const JSObject::AsyncFailure& failed) {
    return host->ScheduleOnMainThread(
        [self, method, args, failed] { invokeReportingFailure(*self, method, args, failed); });
}

// A page object of the test host: every call is carried to the host's main thread, and fails
// once the host has shut down, as calls into a browser that is going away do.
class TestPageObject : public JSObject {
public:
    explicit TestPageObject(TestBrowserHost* host) : m_host(host) {}

    bool HasProperty(const std::string& name) const override {
        // Runs on the calling thread before anything is handed to the main thread, so a call after
        // shutdown fails without posting.
        guard();
        return m_host->CallOnMainThread<bool>([this, name] { return hasProperty(name); });
    }
    variant GetProperty(const std::string& name) const override {
        guard();
        return m_host->CallOnMainThread<variant>([this, name] { return getProperty(name); });
    }
    variant Invoke(const std::string& method, const VariantList& args) override {
        guard();
        return m_host->CallOnMainThread<variant>([this, method, args] { return invoke(method, args); });
    }
    bool InvokeAsync(const std::string& method, const VariantList& args, const AsyncFailure& failed) override {
        // Shares invokeLater with TestEventListener, so both queue asynchronous calls the same
        // way.
        return invokeLater(m_host, shared_from_this(), method, args, failed);
    }

protected:
    virtual bool hasProperty(const std::string& name) const = 0;
    virtual variant getProperty(const std::string& name) const = 0;
    virtual variant invoke(const std::string& method, const VariantList& args) = 0;

    TestBrowserHost* m_host;

private:
    void guard() const {
        if (m_host->isShutDown()) throw script_error("The browser host has shut down");
    }
};

class TestConsole : public TestPageObject {
public:
    using TestPageObject::TestPageObject;

protected:
    // Only log exists; every other name answers no.
    bool hasProperty(const std::string& name) const override { return name == "log"; }
    variant getProperty(const std::string&) const override { return variant(); }
    variant invoke(const std::string& method, const VariantList& args) override {
        if (method != "log") throw script_error("console has no method " + method);
        // Throws before recording, so consoleCalls stays unchanged when the console fails.
        if (m_host->windowMode() == TestBrowserHost::WindowMode::ThrowingConsole)
            throw script_error("console.log failed");
        m_host->recordConsoleCall(args);
        return variant();
    }
};

class TestWindow : public TestPageObject {
public:
    explicit TestWindow(TestBrowserHost* host)
        : TestPageObject(host), m_console(boost::make_shared<TestConsole>(host)) {}

protected:
    bool hasProperty(const std::string& name) const override {
        // getProperty reuses this check, so under NoConsole reading console gives undefined.
        return name == "console" && m_host->windowMode() != TestBrowserHost::WindowMode::NoConsole;
    }
    variant getProperty(const std::string& name) const override {
        if (hasProperty(name)) return variant(m_console);
        return variant();
    }
    variant invoke(const std::string& method, const VariantList&) override {
        throw script_error("window has no method " + method);
    }

private:
    JSObjectPtr m_console;
};

}  // namespace

variant TestEventListener::Invoke(const std::string&, const VariantList& args) {
    // Shutdown is checked before the thread, so a call after shutdown reports shutdown even when
    // made off the main thread.
    if (m_host->isShutDown()) throw script_error("The browser host has shut down");
    // Direct calls from other threads fail, so a listener call must arrive through the queue.
    if (!m_host->isMainThread()) throw script_error("page functions run on the main thread");
    // Guards the record only; calls() hands the test a copy taken under the same lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(ConsoleCall{args, std::this_thread::get_id()});
    return variant();
}

bool TestEventListener::InvokeAsync(const std::string& method, const VariantList& args, const AsyncFailure& failed) {
    return invokeLater(m_host, shared_from_this(), method, args, failed);
}

std::vector<ConsoleCall> TestEventListener::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

TestBrowserHost::TestBrowserHost()
    : m_mainThread(std::this_thread::get_id()), m_window(boost::make_shared<TestWindow>(this)) {}

TestBrowserHost::~TestBrowserHost() = default;

DOM::WindowPtr TestBrowserHost::getDOMWindow() {
    // Each call wraps the same window object in a new DOM::Window.
    if (windowMode() == WindowMode::NoWindow) return DOM::WindowPtr();
    return boost::make_shared<DOM::Window>(m_window);
}

void TestBrowserHost::freeRetainedObjects() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only counts the calls; tests read the number through freeRetainedObjectsCount.
    ++m_freeRetainedObjects;
}

bool TestBrowserHost::isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

bool TestBrowserHost::postToMainThread(const boost::function<void()>& call) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock is released before notify_all, so a woken waiter finds the mutex free.
        m_queue.push_back(call);
    }
    m_queued.notify_all();
    return true;
}

void TestBrowserHost::onShutdown() {
    // Calls queued for a browser that is going away are dropped, never run.
    std::deque<boost::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out under the lock and destroyed when the function returns, so the captures of
        // dropped calls are released without the mutex held.
        dropped.swap(m_queue);
    }
    // Wakes every waiter to recheck its predicate against the now empty queue.
    m_queued.notify_all();
}

int TestBrowserHost::pump() {
    int count = 0;
    for (;;) {
        boost::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The lock is dropped before call() runs, so a call may post more work or record
            // console lines without deadlocking.
            if (m_queue.empty()) return count;
            call = m_queue.front();
            m_queue.pop_front();
        }
        call();
        ++count;
    }
}

bool TestBrowserHost::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Pumps before checking, so queued work runs even when the condition already holds on
        // entry.
        pump();
        if (condition()) return true;
        // Checked only after a pump and a check, so a zero timeout still pumps once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Sleeps at most 2 ms, so a condition set by another thread without posting is still
        // rechecked soon, while a new post wakes it at once.
        m_queued.wait_for(lock, std::chrono::milliseconds(2), [this] { return !m_queue.empty(); });
    }
}

bool TestBrowserHost::waitUntilQueued(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Example: waitUntilQueued(2) returns true once two calls are pending, and false if the
    // timeout passes first.
    return m_queued.wait_for(lock, timeout, [&] { return m_queue.size() >= count; });
}

void TestBrowserHost::setWindowMode(WindowMode mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windowMode = mode;
}

TestBrowserHost::WindowMode TestBrowserHost::windowMode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_windowMode;
}

std::vector<ConsoleCall> TestBrowserHost::consoleCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_consoleCalls;
}

void TestBrowserHost::clearConsole() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_consoleCalls.clear();
}

int TestBrowserHost::freeRetainedObjectsCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_freeRetainedObjects;
}

void TestBrowserHost::setConsoleHook(std::function<void(const VariantList& args)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_consoleHook = std::move(hook);
}

void TestBrowserHost::recordConsoleCall(const VariantList& args) {
    std::function<void(const VariantList&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded whether or not a hook is set; the hook is copied under the lock, so a
        // setConsoleHook call meanwhile does not affect this call.
        m_consoleCalls.push_back(ConsoleCall{args, std::this_thread::get_id()});
        hook = m_consoleHook;
    }
    // Outside the lock: the hook may write console lines of its own.
    if (hook) hook(args);
}

}  // namespace FB
