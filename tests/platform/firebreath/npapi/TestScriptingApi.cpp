/*
 * Carries each kind of value and failure between the page and the plugin for the bridge's tests.
 * The constructor registers each method and property under a page-visible name with JSAPIAuto, so
 * a page call by that name reaches the matching member, with its arguments converted by the
 * bridge. The members return values of chosen FB::variant types, throw the two kinds of error, or
 * fire events. The firing members that use another thread block the caller until that thread is
 * done. m_host lets a worker thread queue a step for the main thread, and m_text backs the
 * read-write "text" property.
 */
#include "tests/platform/firebreath/npapi/TestScriptingApi.h"

#include "tests/platform/win32/HangGuard.h"

#include <future>
#include <stdexcept>

TestScriptingApi::TestScriptingApi(FB::BrowserHostPtr host)
    : FB::JSAPIAuto("<test scripting object>", host), m_host(std::move(host)) {
    // The tests call these members by exactly these strings, so renaming one changes what the page
    // can call.
    registerMethod("echo", FB::make_method(this, &TestScriptingApi::echo));
    registerMethod("typeOf", FB::make_method(this, &TestScriptingApi::typeOf));
    registerMethod("make", FB::make_method(this, &TestScriptingApi::make));
    registerMethod("sum", FB::make_method(this, &TestScriptingApi::sum));
    registerMethod("fail", FB::make_method(this, &TestScriptingApi::fail));
    registerMethod("failPlainly", FB::make_method(this, &TestScriptingApi::failPlainly));
    registerMethod("fire", FB::make_method(this, &TestScriptingApi::fire));
    registerMethod("fireFromThread", FB::make_method(this, &TestScriptingApi::fireFromThread));
    registerMethod("progressThenDone", FB::make_method(this, &TestScriptingApi::progressThenDone));
    registerProperty("text", FB::make_property(this, &TestScriptingApi::getText, &TestScriptingApi::setText));
    registerProperty("version", FB::make_property(this, &TestScriptingApi::getVersion));
}

FB::variant TestScriptingApi::echo(const FB::variant& value) { return value; }

std::string TestScriptingApi::typeOf(const FB::variant& value) { return value.type_name(); }

// Each kind picks a C++ type that tests a conversion rule: u32 4000000000 is past the int32 range
// and reaches the page as a double, while i64small -7 fits and reaches it as an int32. Any other
// kind throws a script error, which the page sees as an exception with this message.
FB::variant TestScriptingApi::make(const std::string& kind) {
    if (kind == "u8") return FB::variant(uint8_t(200));
    if (kind == "i16") return FB::variant(int16_t(-2));
    if (kind == "u32") return FB::variant(uint32_t(4000000000u));
    if (kind == "i64") return FB::variant(int64_t(1) << 40);
    if (kind == "i64small") return FB::variant(int64_t(-7));
    if (kind == "double") return FB::variant(0.25);
    if (kind == "wholeDouble") return FB::variant(3.0);
    if (kind == "bool") return FB::variant(false);
    if (kind == "text")
        return FB::variant(
            "gr\xC3\xBC\xC3\x9F"
            "e");
    if (kind == "emptyText") return FB::variant("");
    if (kind == "null") return FB::variant(FB::FBNull());
    if (kind == "empty") return FB::variant();
    if (kind == "list") return FB::variant(FB::VariantList{"a", 1, 2.5, true, FB::FBNull()});
    if (kind == "emptyList") return FB::variant(FB::VariantList{});
    // A map holding a list that holds a map, so conversion must recurse through both kinds of
    // container; the uint16_t checks a small unsigned type inside the nesting.
    if (kind == "map") {
        FB::VariantMap inner{{"serial", "FT1"}, {"n", uint16_t(3)}};
        return FB::variant(FB::VariantMap{{"result", FB::VariantList{FB::variant(inner), 7}}});
    }
    throw FB::script_error("no such kind: " + kind);
}

double TestScriptingApi::sum(const FB::VariantList& numbers) {
    double total = 0;
    // Each element goes through convert_cast<double>, so integers and doubles mix: {1, 2.5, 3}
    // gives 6.5.
    for (const FB::variant& number : numbers) total += number.convert_cast<double>();
    return total;
}

void TestScriptingApi::fail() { throw FB::script_error("The device said no"); }

// A std::runtime_error rather than a script_error; the page still gets "plain failure" as its
// exception message.
void TestScriptingApi::failPlainly() { throw std::runtime_error("plain failure"); }

void TestScriptingApi::fire(const std::string& name) {
    // fire prefixes "on" to the name but passes the bare name as the first argument:
    // fire("onPing") fires "ononPing" with ("onPing", {result: "ok"}).
    FireEvent("on" + name, FB::VariantList{name, FB::VariantMap{{"result", "ok"}}});
}

// The page's call waits for the other thread, which never waits for the main thread: firing queues.
void TestScriptingApi::fireFromThread(const std::string& name) {
    // The lambda captures this, so the future has to be waited on before the method returns; the
    // event is fired by the time the page's call ends.
    auto reader = std::async(std::launch::async, [this, name] { fire(name); });
    getWithinHangGuard(reader, "the thread that fires");
}

void TestScriptingApi::progressThenDone(const std::string& progress, const std::string& done) {
    // self keeps the object alive for the queued main-thread step, which runs after this call has
    // returned and may run after the page dropped its own reference.
    const FB::JSAPIPtr self = shared_from_this();
    auto reader = std::async(std::launch::async, [this, self, progress, done] {
        fire(progress);
        // The step is queued only after fire(progress) queued its deliveries, so the page hears
        // progress before done; invokeListeners then calls the done listeners directly inside this
        // one main-thread step.
        m_host->ScheduleOnMainThread([this, self, done] {
            invokeListeners("on" + done, FB::VariantList{done, FB::VariantMap{{"result", "ok"}}});
        });
    });
    getWithinHangGuard(reader, "the thread that fires");
}
