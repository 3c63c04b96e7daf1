/*
 * Wraps one page object for the plugin. The constructor retains it and the destructor releases it,
 * queuing a drain on the main thread when the wrapper dies elsewhere. Each public method hands a
 * lambda to the host, which runs it on the main thread: CallOnMainThread blocks for the result,
 * while ScheduleOnMainThread only queues. The lowercase private methods make the actual browser
 * calls. Each private method first asks the host for the instance, which throws after shutdown, so
 * no browser call follows a closed host. Values cross between the two sides through NpapiValues.
 */
#include "platform/firebreath/npapi/NpapiJSObject.h"

#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiValues.h"

#include <cmath>

NpapiJSObject::NpapiJSObject(const NpapiBrowserHostPtr& host, NPObject* object)
    : m_host(host), m_object(NpapiBrowser::retainObject(object)) {}

NpapiJSObject::~NpapiJSObject() {
    // Off the main thread this only parks the pointer in the shared list.
    NpapiBrowser::releaseObject(m_object);
    if (!NpapiBrowser::isMainThread()) {
        // Have the parked release made soon rather than on some later visit.
        m_host->ScheduleOnMainThread([] { NpapiBrowser::drainReleases(); });
    }
}

bool NpapiJSObject::HasProperty(const std::string& name) const {
    // Capturing this is valid only because the caller blocks until the lambda has run.
    return m_host->CallOnMainThread<bool>([this, name] { return hasProperty(name); });
}

FB::variant NpapiJSObject::GetProperty(const std::string& name) const {
    return m_host->CallOnMainThread<FB::variant>(
        [this, name] { return getProperty(NpapiBrowser::stringIdentifier(name)); });
}

FB::variant NpapiJSObject::Invoke(const std::string& method, const FB::VariantList& args) {
    return m_host->CallOnMainThread<FB::variant>([this, method, args] { return invoke(method, args); });
}

bool NpapiJSObject::InvokeAsync(const std::string& method, const FB::VariantList& args, const AsyncFailure& failed) {
    // Holding self keeps the wrapper, and with it the page object, alive until the queued call
    // runs.
    FB::JSObjectPtr self = shared_from_this();
    return m_host->ScheduleOnMainThread(
        [self, method, args, failed] { invokeReportingFailure(*self, method, args, failed); });
}

bool NpapiJSObject::GetArrayValues(FB::VariantList& values) const {
    // values is captured by reference, which relies on CallOnMainThread not returning before the
    // lambda ends.
    return m_host->CallOnMainThread<bool>([this, &values] { return getArrayValues(values); });
}

bool NpapiJSObject::hasProperty(const std::string& name) const {
    // This throws once the host has shut down, before any browser function is touched.
    NPP instance = m_host->instance();
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    if (!funcs.hasproperty) throw FB::script_error("The browser cannot test a property");
    return funcs.hasproperty(instance, m_object, NpapiBrowser::stringIdentifier(name));
}

FB::variant NpapiJSObject::getProperty(NPIdentifier name) const {
    NPP instance = m_host->instance();
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    NpapiVariant result;
    // A missing getproperty entry and a browser-reported failure both end in the same error.
    if (!funcs.getproperty || !funcs.getproperty(instance, m_object, name, result.get()))
        throw FB::script_error("Could not read a property of a page object");
    return NpapiValues::toVariant(*m_host, *result.get());
}

FB::variant NpapiJSObject::invoke(const std::string& method, const FB::VariantList& args) {
    NPP instance = m_host->instance();
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    NpapiVariantArray npArgs(args.size());
    // All arguments are converted before the call, so a conversion that throws leaves the page
    // object untouched.
    for (size_t i = 0; i < args.size(); ++i) NpapiValues::toNPVariant(*m_host, args[i], npArgs[i]);
    NpapiVariant result;
    const uint32_t count = static_cast<uint32_t>(npArgs.size());
    bool called;
    // An empty method name calls the object itself through invokeDefault.
    if (method.empty()) {
        called = funcs.invokeDefault && funcs.invokeDefault(instance, m_object, npArgs.data(), count, result.get());
    } else {
        called = funcs.invoke && funcs.invoke(instance, m_object, NpapiBrowser::stringIdentifier(method), npArgs.data(),
                                              count, result.get());
    }
    if (!called) throw FB::script_error("Calling a page object failed");
    return NpapiValues::toVariant(*m_host, *result.get());
}

bool NpapiJSObject::getArrayValues(FB::VariantList& values) const {
    // Only a real Array counts: any object with a "length" would otherwise pass for one.
    FB::DOM::WindowPtr window = m_host->getDOMWindow();
    if (!window) return false;
    // Array.isArray is asked for, so only a real page Array is read as a list.
    FB::JSObjectPtr arrayClass = window->getProperty<FB::JSObjectPtr>("Array");
    if (!arrayClass) return false;
    FB::variant self(boost::const_pointer_cast<FB::JSObject>(shared_from_this()));
    FB::variant isArray = arrayClass->Invoke("isArray", FB::VariantList{self});
    // A result that is not a bool counts as not an array.
    if (!isArray.is_of_type<bool>() || !isArray.convert_cast<bool>()) return false;

    const FB::variant lengthValue = getProperty(NpapiBrowser::stringIdentifier("length"));
    double length = 0;
    try {
        // A length that cannot be converted makes the method return false rather than throw.
        length = lengthValue.convert_cast<double>();
    } catch (const std::exception&) {
        return false;
    }
    // !(length >= 0) also rejects NaN. A length of 2.5 or MAX_ARRAY_LENGTH + 1 throws, while 3
    // reads indices 0, 1 and 2.
    if (!(length >= 0) || length > MAX_ARRAY_LENGTH || std::floor(length) != length)
        throw FB::script_error("The page array is too long");
    FB::VariantList read;
    read.reserve(static_cast<size_t>(length));
    for (uint32_t i = 0; i < static_cast<uint32_t>(length); ++i)
        read.push_back(getProperty(NpapiBrowser::intIdentifier(static_cast<int32_t>(i))));
    // Values are swapped in only after every element has been read, so a throw partway through
    // leaves the caller's list as it was.
    values.swap(read);
    return true;
}
