/*
 * Exercises the scripting adapter through a small class whose members are bound as script methods
 * and properties. The tests cover calls with converted arguments, refusals of arguments that do
 * not convert, read-write and getter-only properties, and events handed to listeners through a
 * test browser host. Scripted counts its calls, so a test can prove that a refused call never
 * reached the member. The event test fires from another thread and then pumps the host, expecting
 * no listener call before the pump.
 */
#include "platform/firebreath/JSAPIAuto.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "tests/platform/win32/HangGuard.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <future>
#include <string>
#include <thread>

namespace {

class Scripted : public FB::JSAPIAuto {
public:
    // The registered names are what Invoke, HasMethod, GetProperty and SetProperty look up.
    // "version" gets only a getter, so writing it throws.
    Scripted() : FB::JSAPIAuto("<test>") {
        registerMethod("add", FB::make_method(this, &Scripted::add));
        registerMethod("connect", FB::make_method(this, &Scripted::connect));
        registerMethod("cancel", FB::make_method(this, &Scripted::cancel));
        registerProperty("text", FB::make_property(this, &Scripted::getText, &Scripted::setText));
        registerProperty("version", FB::make_property(this, &Scripted::getVersion));
    }
    // The uint16_t parameters make 70000 out of range. Widening to uint32_t first means 65535 +
    // 65535 gives 131070 instead of wrapping.
    uint32_t add(uint16_t a, uint16_t b) {
        ++adds;
        return uint32_t(a) + b;
    }
    // An empty serial gives 20 and any other gives 0, so "A1" yields 0.
    uint32_t connect(std::string serial) { return serial.empty() ? 20 : 0; }
    void cancel() { ++cancels; }
    std::string getText() { return text; }
    void setText(const std::string& value) { text = value; }
    std::string getVersion() { return "1.0.1.8"; }

    // The tests read these counters to show whether a bound member actually ran.
    int adds = 0;
    int cancels = 0;
    std::string text;
};

}  // namespace

TEST(JSAPIAuto, CallsBoundMembersWithConvertedArguments) {
    Scripted api;
    // Both the double 3.0 and the int32_t 4 convert to uint16_t, and the uint32_t sum 7 comes back
    // as a variant.
    EXPECT_EQ(api.Invoke("add", FB::VariantList{3.0, int32_t(4)}), FB::variant(uint32_t(7)));
    EXPECT_EQ(api.Invoke("connect", FB::VariantList{"A1"}), FB::variant(uint32_t(0)));
    EXPECT_TRUE(api.Invoke("cancel", FB::VariantList{}).empty());
    EXPECT_EQ(api.cancels, 1);
    EXPECT_TRUE(api.HasMethod("add"));
    EXPECT_FALSE(api.HasMethod("subtract"));
}

// The message names the first argument that fails, counting from 1; a missing one fails where it
// is missing. The member is never called.
TEST(JSAPIAuto, RefusesArgumentsThatDoNotConvert) {
    struct Row {
        FB::VariantList args;
        const char* message;
    };
    const Row rows[] = {
        {{70000.0, 1.0}, "Invalid argument 1"},  // out of range for a 16-bit number
        {{1.0, 70000.0}, "Invalid argument 2"},
        {{}, "Invalid argument 1"},          // both missing
        {{1.0}, "Invalid argument 2"},       // the second missing
        {{"a", "b"}, "Invalid argument 1"},  // neither a number
        {{"x", 1.0}, "Invalid argument 1"},
        {{1.0, "x"}, "Invalid argument 2"},
        {{std::string("\0x", 2), 0.0}, "Invalid argument 1"},  // a number only up to a zero byte
        {{FB::VariantMap{}, 1.0}, "Invalid argument 1"},       // an object
        {{1.0, 2.0, 3.0}, "Too many arguments"},
    };
    Scripted api;
    for (const Row& row : rows) {
        try {
            api.Invoke("add", row.args);
            ADD_FAILURE() << row.message << ": the call went through";
        } catch (const FB::script_error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
    // After all ten refused rows the counter is still zero, so every conversion is checked before
    // add is entered.
    EXPECT_EQ(api.adds, 0);
    EXPECT_THROW(api.Invoke("nothing", {}), FB::script_error);
}

TEST(JSAPIAuto, PropertiesReadWriteAndReadOnly) {
    Scripted api;
    api.SetProperty("text", FB::variant("hello"));
    EXPECT_EQ(api.GetProperty("text"), FB::variant("hello"));
    // The double 0.1 is stored through setText as the string "0.1".
    api.SetProperty("text", FB::variant(0.1));  // a number written to a text reads as written
    EXPECT_EQ(api.GetProperty("text"), FB::variant("0.1"));
    EXPECT_THROW(api.SetProperty("version", FB::variant("2")), FB::script_error);
    EXPECT_EQ(api.GetProperty("version"), FB::variant("1.0.1.8"));
}

TEST(JSAPIImpl, EventsReachListenersLaterOnTheMainThread) {
    auto host = boost::make_shared<FB::TestBrowserHost>();
    auto api = boost::make_shared<Scripted>();
    auto listener = boost::make_shared<FB::TestEventListener>(host.get());
    auto other = boost::make_shared<FB::TestEventListener>(host.get());
    api->registerEventMethod("ononError", listener);
    api->registerEventMethod("onError", other);

    // The worker's firing finishes, bounded by the hang guard, before the main thread fires. After
    // one pump the listener sees the worker's event first.
    auto reader = std::async(std::launch::async, [&] {
        api->FireEvent("ononError", FB::VariantList{"onError", int16_t(2)});
    });
    getWithinHangGuard(reader, "the thread that fires");
    api->FireEvent("ononError", FB::VariantList{"onError", int16_t(1)});
    EXPECT_TRUE(listener->calls().empty());  // never inside the firing call
    host->pump();

    auto calls = listener->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (FB::VariantList{"onError", int16_t(2)}));
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(other->calls().empty());  // listeners are found by the fired name

    // Once unregistered, the third firing reaches no one, so the count stays at 2.
    api->unregisterEventMethod("ononError", listener);
    api->FireEvent("ononError", FB::VariantList{"onError", int16_t(1)});
    host->pump();
    EXPECT_EQ(listener->calls().size(), 2u);
}
