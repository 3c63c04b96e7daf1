// The information requests: one command each, answered later by onReadFinished or onError, with
// the busy flag clear by the time either handler runs.
#include "tests/plugin/PluginHarness.h"

#include "tests/device/VariantPrint.h"

#include <optional>

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

class InformationRequests : public PluginHarness {
protected:
    std::string busyState() { return api->isBusy() ? "busy" : "idle"; }
};

TEST_F(InformationRequests, ReadRideSummaryTellsThePageAtOnceThatTheListIsBeingRead) {
    connect(DEVICE_ORVEK_1);
    responder->enqueue(
        SimulatedReply::answer(answerWire(answerContent(std::vector<uint8_t>(32, 0x01), CMD_GET_RIDE_SUMMARY)), 300));
    // The list cannot come before the page has heard of it and asked again, however slowly this
    // thread runs: the clock stands still until then.
    std::optional<win32::ScopedManualClock> stopped(std::in_place);
    ASSERT_EQ(api->readRideSummary(), 0u);
    EXPECT_TRUE(events("onReadProgress").empty());  // its handler runs after the call
    EXPECT_EQ(device->writes(), std::vector<std::vector<uint8_t>>{wireOf(buildRideSummaryRequest())});
    ASSERT_TRUE(waitForEvent("onReadProgress"));
    EXPECT_TRUE(events("onReadFinished").empty());
    const auto progress = events("onReadProgress");
    ASSERT_EQ(progress.size(), 1u);
    FB::VariantMap expected;
    expected["text"] = "reading from device";
    expected["progress"] = int32_t(1);
    EXPECT_EQ(progress[0].args, (FB::VariantList{FB::variant("onReadProgress"), FB::variant(expected)}));
    // A request from the progress handler still meets the running one.
    EXPECT_EQ(api->getFreeSpace(), RESULT_BUSY);

    stopped.reset();
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    const FB::VariantMap result = payload("onReadFinished").convert_cast<FB::VariantMap>();
    EXPECT_EQ(result.at("result").convert_cast<FB::VariantList>().size(), 2u);  // two 16-byte rides
    EXPECT_EQ(events("onReadProgress").size(), 1u);
    ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
}

TEST_F(InformationRequests, TwoRequestsInARowTheSecondIsRefusedAndSendsNothing) {
    connect();
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    ASSERT_EQ(api->getFreeSpace(), 0u);
    EXPECT_EQ(api->getUserInfo(), RESULT_BUSY);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    pumpFor(RESPONSE_TIMEOUT_MS);
    EXPECT_EQ(device->writes(), std::vector<std::vector<uint8_t>>{wireOf(buildFreeSpaceRequest())});
    ASSERT_EQ(events("onReadFinished").size(), 1u);
    FB::VariantMap space;
    space["empty"] = uint64_t(10000);
    space["total"] = uint64_t(20000);
    FB::VariantMap expected;
    expected["result"] = space;
    EXPECT_EQ(payload("onReadFinished"), FB::variant(expected));
    EXPECT_TRUE(events("onError").empty());
    // Once it has been handled the next request goes out.
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    EXPECT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished", 2));
}

// The handler of onReadFinished or onError finds the flag clear, so the page may chain its next
// request there. Without a connect answer in the plugin object's life silence is ERROR_NO_ANSWER,
// after one it is ERROR_READ_FAILED.
TEST_F(InformationRequests, TheHandlerOfTheFinalEventFindsTheFlagClear) {
    auto atFinished = probe("onReadFinished", [this] { return busyState(); });
    auto atError = probe("onError", [this] { return busyState(); });

    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);  // the unit stays silent
    ASSERT_TRUE(waitForEvent("onError"));
    ASSERT_EQ(api->getUserInfo(), 0u);  // the port stayed open; still no connect answer
    ASSERT_TRUE(waitForEvent("onError", 2));
    EXPECT_EQ(device->calls(Call::Write).size(), 2u);  // no resends before a connect answer

    connect();
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    ASSERT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
    ASSERT_EQ(api->getUserInfo(), 0u);  // silence from here on
    ASSERT_TRUE(waitForEvent("onError", 3));
    EXPECT_EQ(device->calls(Call::Write).size(), 5u);  // two resends and the restart
    ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));

    std::vector<FB::variant> codes;
    for (const auto& call : events("onError")) codes.push_back(call.args.at(1));
    EXPECT_EQ(codes,
              (std::vector<FB::variant>{FB::variant(int16_t(ERROR_NO_ANSWER)), FB::variant(int16_t(ERROR_NO_ANSWER)),
                                        FB::variant(int16_t(ERROR_READ_FAILED))}));
    EXPECT_EQ(atFinished->seen(), std::vector<std::string>{"idle"});
    EXPECT_EQ(atError->seen(), (std::vector<std::string>{"idle", "idle", "idle"}));
    EXPECT_EQ(api->getFreeSpace(), 0u);
}

TEST_F(InformationRequests, AnErrorWithNothingRunningStopsTheLinkAndIsStillFired) {
    connect();
    api->raiseError(ERROR_READ_FAILED);
    std::vector<Call> kinds;
    for (const auto& record : device->calls()) kinds.push_back(record.call);
    EXPECT_EQ(kinds, (std::vector<Call>{Call::StopInTask, Call::Purge, Call::RestartInTask, Call::ResetDevice}));
    EXPECT_FALSE(api->isBusy());
    EXPECT_FALSE(api->hasEncoder());
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(events("onError")[0].args, (FB::VariantList{FB::variant("onError"), FB::variant(int16_t(2))}));
    EXPECT_TRUE(device->isOpen());
}

// A connect forgets the unit connected before. Until its answer names the model, a request whose
// answer is read with the model's layouts ends at once with a failed read and sends nothing; the
// others go out as ever.
TEST_F(InformationRequests, RequestsThatNeedTheModelFailUntilAConnectIsAnswered) {
    connect(DEVICE_ORVEK_GPS);
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);  // the identification goes unanswered
    ASSERT_TRUE(waitForEvent("onError"));
    ASSERT_EQ(plugin->deviceModel(), 0u);

    const std::pair<const char*, uint32_t (KestovanOrvekPluginAPI::*)()> needModel[] = {
        {"getSystemInfo", &KestovanOrvekPluginAPI::getSystemInfo},
        {"getAntInfo", &KestovanOrvekPluginAPI::getAntInfo},
        {"readRideSummary", &KestovanOrvekPluginAPI::readRideSummary},
    };
    for (const auto& request : needModel) {
        SCOPED_TRACE(request.first);
        device->clearCalls();
        const size_t errors = events("onError").size();
        ASSERT_EQ((api.get()->*request.second)(), 0u);
        EXPECT_TRUE(events("onError").size() == errors);  // never inside the call
        EXPECT_TRUE(api->isBusy());                       // until its onError reaches the page
        ASSERT_TRUE(waitForEvent("onError", errors + 1));
        EXPECT_FALSE(api->isBusy());
        EXPECT_EQ(payload("onError", errors), FB::variant(int16_t(ERROR_READ_FAILED)));
        EXPECT_TRUE(device->writes().empty());
    }
    EXPECT_TRUE(events("onReadProgress").empty());
    EXPECT_TRUE(events("onReadFinished").empty());

    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    ASSERT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
}
