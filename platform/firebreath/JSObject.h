// FB::JSObject: a page object seen from the plugin. Off the browser's main thread every call is
// carried over to that thread by the host while the caller waits; a host that has shut down makes
// the call fail with FB::script_error at once.
#pragma once

#include "platform/firebreath/variant.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <functional>
#include <string>

namespace FB {

class JSObject : public boost::enable_shared_from_this<JSObject> {
public:
    virtual ~JSObject() = default;

    virtual bool HasProperty(const std::string& name) const = 0;
    virtual variant GetProperty(const std::string& name) const = 0;
    virtual variant Invoke(const std::string& method, const VariantList& args) = 0;

    // Told on the main thread, with the error's message, that a call queued by InvokeAsync failed.
    typedef std::function<void(const std::string& message)> AsyncFailure;

    // Calls the method later on the browser's main thread and returns at once; the empty method
    // name calls the object itself (a page function). False when the call cannot be queued. The
    // call's error goes no further than `failed`, when one is given.
    virtual bool InvokeAsync(const std::string& method, const VariantList& args, const AsyncFailure& failed) = 0;

    // The elements of a page array, in order; false when the object is no array. Lets a page array
    // passed as an argument be read as a VariantList.
    virtual bool GetArrayValues(VariantList& values) const {
        (void)values;
        return false;
    }
};

// A call of the page that may fail: its error goes to `failed` (when given) and no further, so an
// error of one page handler never stops the caller. The step that InvokeAsync queues, and the main
// thread's own delivery to listeners.
inline void invokeReportingFailure(JSObject& object, const std::string& method, const VariantList& args,
                                   const JSObject::AsyncFailure& failed) {
    try {
        object.Invoke(method, args);
    } catch (const std::exception& error) {
        if (failed) failed(error.what());
    }
}

}  // namespace FB
