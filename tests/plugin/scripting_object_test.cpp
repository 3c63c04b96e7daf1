// The scripting object as the page sees it: its methods and properties by name, the events fired
// as "on" + name with two arguments, and one device request at a time.
#include "tests/plugin/PluginHarness.h"

#include "platform/firebreath/script_error.h"
#include "tests/device/VariantPrint.h"

#include <optional>
#include <thread>

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

// The system's fixed version, written here rather than taken from the header the code returns, so
// that a wrong version in the build fails.
const char* const VERSION = "1.0.1.8";

const char* const METHODS[] = {"hardReset",       "connectDevice", "closeDevice",        "cancelReading",
                               "getDevicesCount", "getDeviceList", "getFirmwareVersion", "getFreeSpace",
                               "getSystemInfo",   "getUserInfo",   "getAntInfo",         "readRideSummary",
                               "readRideDetail"};

FB::VariantMap resultMap(const FB::variant& value) {
    FB::VariantMap map;
    map["result"] = value;
    return map;
}

}  // namespace

class PageSurface : public PluginHarness {};

TEST_F(PageSurface, ThirteenMethodsAndTwoPropertiesAreThere) {
    for (const char* name : METHODS) {
        EXPECT_TRUE(api->HasMethod(name)) << name;
        EXPECT_FALSE(api->HasProperty(name)) << name;
    }
    EXPECT_TRUE(api->HasProperty("testString"));
    EXPECT_TRUE(api->HasProperty("version"));
    EXPECT_FALSE(api->HasMethod("getDeviceCount"));
    EXPECT_FALSE(api->HasMethod("proccessRideDetail"));  // the download's steps are not the page's
    EXPECT_FALSE(api->HasMethod("raiseError"));
}

TEST_F(PageSurface, ANewObjectIsIdleWithAnEmptyTestStringAndItsVersion) {
    EXPECT_EQ(api->GetProperty("testString"), FB::variant(""));
    EXPECT_EQ(api->GetProperty("version"), FB::variant(VERSION));
    EXPECT_FALSE(api->isBusy());
    EXPECT_EQ(api->heldHandle(), nullptr);
    EXPECT_FALSE(api->hasEncoder());
}

TEST_F(PageSurface, TestStringReadsBackWhatWasWrittenAndVersionCannotBeWritten) {
    for (const std::string& text : std::vector<std::string>{"hello", "", "zwölf Räder", std::string(5000, 'x')}) {
        api->SetProperty("testString", FB::variant(text));
        EXPECT_EQ(api->GetProperty("testString"), FB::variant(text));
    }
    api->SetProperty("testString", FB::variant(int32_t(42)));  // written as its text
    EXPECT_EQ(api->GetProperty("testString"), FB::variant("42"));
    EXPECT_THROW(api->SetProperty("version", FB::variant("2.0.0.0")), FB::script_error);
    EXPECT_EQ(api->GetProperty("version"), FB::variant(VERSION));
}

TEST_F(PageSurface, MethodsAnswerInTheirBoundTypes) {
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    ASSERT_TRUE(runOnStoppedClock(
        *host, [&] { ASSERT_EQ(api->Invoke("connectDevice", {FB::variant(TEST_SERIAL)}), FB::variant(uint32_t(0))); },
        [&] { return connectIsOver(); }));
    EXPECT_EQ(api->Invoke("getDevicesCount", {}), FB::variant(uint32_t(1)));
    EXPECT_EQ(api->Invoke("getDeviceList", {}), FB::variant(uint32_t(0)));
    EXPECT_EQ(api->Invoke("cancelReading", {}), FB::variant());
    // A page passes its numbers as doubles; whole ones within range reach the method.
    EXPECT_EQ(api->Invoke("readRideDetail", {FB::variant(3.0), FB::variant(1.0)}), FB::variant(uint32_t(0)));
    EXPECT_TRUE(api->isBusy());
    EXPECT_EQ(device->writes().back(), wireOf(buildRideDetailRequest(3, 0)));
    EXPECT_EQ(api->Invoke("closeDevice", {}), FB::variant(uint32_t(FT_OK)));
    EXPECT_EQ(api->Invoke("hardReset", {}), FB::variant());
}

// Arguments that do not fit the bound types are refused before the method runs.
TEST_F(PageSurface, ArgumentsThatDoNotConvertNeverReachTheMethod) {
    connect();
    const std::vector<FB::VariantList> rideArguments = {
        {FB::variant("five"), FB::variant(1)},
        {FB::variant(70000), FB::variant(1)},
        {FB::variant(1), FB::variant(-1)},
        {FB::variant(1.5), FB::variant(1)},
        {FB::variant(1), FB::variant(1), FB::variant(1)},
    };
    for (const FB::VariantList& args : rideArguments)
        EXPECT_THROW(api->Invoke("readRideDetail", args), FB::script_error);
    EXPECT_THROW(api->Invoke("getFreeSpace", {FB::variant(1)}), FB::script_error);
    EXPECT_THROW(api->Invoke("connectDevice", {FB::variant(FB::VariantList{})}), FB::script_error);
    EXPECT_FALSE(api->isBusy());
    EXPECT_FALSE(api->hasEncoder());
    EXPECT_TRUE(device->calls().empty());
    EXPECT_TRUE(device->isOpen());
}

// Each raiser fires "on" + the page name with the page name and the payload. A page that listens
// under the page name itself (as Internet Explorer's attachEvent would need the fired name) hears
// nothing. The list is queued: no handler runs inside the call that fired. Progress and the three
// final events are raised by a step the main thread runs later, which calls the handlers at once.
TEST_F(PageSurface, EventsAreFiredAsOnPlusTheirNameWithTheNameAndThePayload) {
    std::map<std::string, boost::shared_ptr<FB::TestEventListener>> underPageName;
    for (const char* name : {"onDeviceList", "onDeviceConnected", "onReadFinished", "onReadProgress", "onError"}) {
        underPageName[name] = boost::make_shared<FB::TestEventListener>(host.get());
        api->registerEventMethod(name, underPageName[name]);
    }
    FB::VariantMap progress;
    progress["text"] = "reading from device";
    progress["progress"] = int32_t(4);
    api->fireOnDeviceList("onDeviceList", resultMap(int32_t(0)));
    for (const auto& listener : listeners) EXPECT_TRUE(listener.second->calls().empty()) << listener.first;
    host->ScheduleOnMainThread([&] {
        api->fireOnReadProgress("onReadProgress", progress);
        api->fireOnDeviceConnected("onDeviceConnected", resultMap("connected"));
        api->fireOnReadFinished("onReadFinished", resultMap("QUJD"));
        api->fireOnError("onError", int16_t(ERROR_READ_FAILED));
        for (const char* name : {"onReadProgress", "onDeviceConnected", "onReadFinished", "onError"})
            EXPECT_EQ(events(name).size(), 1u) << name;
    });

    host->pump();
    const std::map<std::string, FB::variant> payloads = {
        {"onDeviceList", FB::variant(resultMap(int32_t(0)))},
        {"onDeviceConnected", FB::variant(resultMap("connected"))},
        {"onReadFinished", FB::variant(resultMap("QUJD"))},
        {"onReadProgress", FB::variant(progress)},
        {"onError", FB::variant(int16_t(2))},  // the number itself, not a map
    };
    for (const auto& expected : payloads) {
        SCOPED_TRACE(expected.first);
        const auto calls = events(expected.first);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (FB::VariantList{FB::variant(expected.first), expected.second}));
        EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
        EXPECT_TRUE(underPageName[expected.first]->calls().empty());
    }
}

// While one device request runs every other one is refused with RESULT_BUSY and sends nothing;
// the running one ends as it would have. Calls that do not start a request are not refused.
TEST_F(PageSurface, OneDeviceRequestAtATime) {
    connect();
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13), 500));
    // The answer cannot come before the refused calls, however slowly this thread runs.
    std::optional<win32::ScopedManualClock> stopped(std::in_place);
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    const std::vector<std::function<uint32_t()>> requests = {
        [&] { return api->connectDevice(TEST_SERIAL); },
        [&] { return api->getFirmwareVersion(); },
        [&] { return api->getFreeSpace(); },
        [&] { return api->getSystemInfo(); },
        [&] { return api->getUserInfo(); },
        [&] { return api->getAntInfo(); },
        [&] { return api->readRideSummary(); },
        [&] { return api->readRideDetail(1, 1); },
    };
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i](), RESULT_BUSY) << i;
    EXPECT_EQ(api->getDevicesCount(), 1u);
    EXPECT_EQ(api->getDeviceList(), 0u);
    api->SetProperty("testString", FB::variant("busy"));
    EXPECT_EQ(api->GetProperty("version"), FB::variant(VERSION));
    EXPECT_TRUE(api->isBusy());

    stopped.reset();
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    pumpFor(RESPONSE_TIMEOUT_MS);
    EXPECT_EQ(events("onReadFinished").size(), 1u);
    EXPECT_TRUE(events("onReadProgress").empty());
    EXPECT_FALSE(api->hasEncoder());
    EXPECT_EQ(device->writes(), std::vector<std::vector<uint8_t>>{wireOf(buildVersionRequest())});
    EXPECT_FALSE(api->isBusy());
    // Once it has ended the next request goes out.
    responder->enqueue(SimulatedReply::answer(answerWire(answerContent({1, 0, 2, 0}, CMD_GET_FREE_SPACE))));
    EXPECT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished", 2));
}
