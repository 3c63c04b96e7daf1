// FB::BrowserHost: the plugin's view of the browser that hosts it.
//
// The browser's main thread owns every page object. Work from another thread is carried over to it:
// asynchronously (ScheduleOnMainThread) or waiting for the result (CallOnMainThread). Once the host
// has shut down both refuse at once, and callers that are already waiting are released with an
// FB::script_error, so a thread that the main thread joins can never hang on a page call.
// The waits use std primitives: a boost::thread interruption request does not cut them short.
#pragma once

#include "platform/firebreath/DOM.h"
#include "platform/firebreath/script_error.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <optional>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace FB {

class BrowserHost : public boost::enable_shared_from_this<BrowserHost> {
public:
    virtual ~BrowserHost() = default;

    // The page's window; empty when the page has none.
    virtual DOM::WindowPtr getDOMWindow() = 0;
    // Lets go of the page objects kept for the plugin.
    virtual void freeRetainedObjects() = 0;
    virtual bool isMainThread() const = 0;

    void shutdown();
    bool isShutDown() const;

    // Runs the call later on the main thread; false when the host has shut down.
    bool ScheduleOnMainThread(const boost::function<void()>& call);

    // Runs the call on the main thread and returns its result (its error is rethrown here).
    // On the main thread itself the call runs at once.
    template <typename R>
    R CallOnMainThread(const boost::function<R()>& call) {
        auto result = std::make_shared<std::optional<R>>();
        runOnMainThreadAndWait([result, call] { *result = call(); });
        return std::move(**result);
    }

protected:
    // Queues the call for the main thread; false when it cannot be queued.
    virtual bool postToMainThread(const boost::function<void()>& call) = 0;
    // Called once by shutdown(), after waiting callers have been released.
    virtual void onShutdown() {}

private:
    void runOnMainThreadAndWait(const boost::function<void()>& call);

    // Guards m_shutDown and the completions of callers waiting for the main thread; a leaf lock,
    // taken under the link's lock by the posts of its steps.
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_shutDown = false;
};

typedef boost::shared_ptr<BrowserHost> BrowserHostPtr;

}  // namespace FB
