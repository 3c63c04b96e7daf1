// The request link as the page meets it: writes, resends, the restart, errors and cancels, on the
// fast clock against a scripted head unit.
#include "tests/plugin/PluginHarness.h"

#include "device/CommandFrame.h"
#include "device/FreeSpace.h"
#include "device/RideSummaries.h"

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

// One step of the silence rules after the step before: it waited out one whole response timeout
// (a wait never ends early) and not a second one. The gap is measured per step, so a busy machine's
// delays do not add up.
void expectOneTimeoutAfter(double previous, double actual, const char* what) {
    EXPECT_GE(actual - previous, RESPONSE_TIMEOUT_MS - 5.0) << what;
    EXPECT_LT(actual - previous, 2.0 * RESPONSE_TIMEOUT_MS) << what;
}

}  // namespace

class LinkSeenFromThePage : public PluginHarness {};

TEST_F(LinkSeenFromThePage, SilenceAfterAConnectResendsTwiceRestartsOnceThenFails) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_TRUE(waitForEvent("onError"));
    const double failedAt = win32::clockNowMs();

    std::vector<double> writes = writeTimes();
    ASSERT_EQ(writes.size(), 4u);
    expectOneTimeoutAfter(writes[0], writes[1], "first resend");
    expectOneTimeoutAfter(writes[1], writes[2], "second resend");
    expectOneTimeoutAfter(writes[2], writes[3], "restart");
    expectOneTimeoutAfter(writes[3], failedAt, "error");
    const CommandFrame version = buildVersionRequest();
    for (const auto& bytes : device->writes()) EXPECT_EQ(bytes, version.bytes);

    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
    EXPECT_EQ(consoleLines("Device not responding"), 4u);
    EXPECT_EQ(consoleLines(".......RESTART READING....... "), 1u);
    EXPECT_EQ(consoleLines("write: FT_OK, bytesWritten = "), 4u);
    EXPECT_FALSE(api->isBusy());  // cleared before onError was fired
}

TEST_F(LinkSeenFromThePage, SilenceBeforeAnyConnectAnswerIsNoAnswerWithoutResend) {
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_NO_ANSWER)));
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
    EXPECT_EQ(consoleLines("Device not responding"), 1u);
    EXPECT_TRUE(events("onDeviceConnected").empty());
}

TEST_F(LinkSeenFromThePage, CancelDuringTheFirstWaitStillReportsNoAnswer) {
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
    api->cancelReading();
    EXPECT_FALSE(api->isBusy());
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_NO_ANSWER)));
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
}

TEST_F(LinkSeenFromThePage, DamagedFramesAreResentAtOnceAndResetTheWriteCount) {
    const std::vector<uint8_t> good = freeSpaceAnswer();
    struct Row {
        const char* name;
        std::vector<SimulatedReply> replies;  // one per write, then silence
        size_t writes;
        bool finished;
    };
    const Row rows[] = {
        {"damage then silence", {SimulatedReply::answer(damaged(good))}, 5, false},
        {"silence until the restart, then damage",
         {SimulatedReply::silence(), SimulatedReply::silence(), SimulatedReply::silence(),
          SimulatedReply::answer(damaged(good))},
         7,
         false},
        {"three damaged frames then a good one",
         {SimulatedReply::answer(damaged(good)), SimulatedReply::answer(damaged(good)),
          SimulatedReply::answer(damaged(good)), SimulatedReply::answer(good)},
         4,
         true},
        {"a cut-short frame is damage, not an answer",
         {SimulatedReply::answer(std::vector<uint8_t>(good.begin(), good.end() - 3)), SimulatedReply::answer(good)},
         2,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        connect();
        for (const auto& reply : row.replies) responder->enqueue(reply);
        ASSERT_EQ(api->getFreeSpace(), 0u);
        ASSERT_TRUE(waitForEvent(row.finished ? "onReadFinished" : "onError"));
        EXPECT_EQ(device->calls(Call::Write).size(), row.writes);
        if (row.finished) {
            EXPECT_TRUE(events("onError").empty());
            FB::VariantMap result = payload("onReadFinished").convert_cast<FB::VariantMap>();
            EXPECT_EQ(result.count("result"), 1u);
        } else {
            EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
        }
    }
}

TEST_F(LinkSeenFromThePage, DamageBeforeAnyConnectAnswerIsResentLikeAnyOther) {
    responder->enqueue(SimulatedReply::answer(damaged(versionAnswer(0x12))));
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x12)));
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
    ASSERT_TRUE(waitForEvent("onDeviceConnected"));
    EXPECT_EQ(device->calls(Call::Write).size(), 2u);
    EXPECT_EQ(plugin->deviceModel(), DEVICE_ORVEK_1);
    EXPECT_TRUE(events("onError").empty());
}

TEST_F(LinkSeenFromThePage, AFrameAfterStopReadingIsNeitherReadNorHandled) {
    connect();
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer(), 200));
    ASSERT_EQ(api->getFreeSpace(), 0u);
    api->cancelReading();
    pumpFor(2 * RESPONSE_TIMEOUT_MS);
    EXPECT_TRUE(device->calls(Call::Read).empty());
    EXPECT_TRUE(events("onReadFinished").empty());
    EXPECT_TRUE(events("onError").empty());
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
    EXPECT_FALSE(api->isBusy());
}

TEST_F(LinkSeenFromThePage, ANewRequestOwnsTheLinkWhileAnOlderRunStillWaits) {
    connect();
    // The first request meets silence; it is cancelled and replaced before its wait runs out.
    responder->enqueue(SimulatedReply::silence());
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer(), 2000));
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    api->cancelReading();
    ASSERT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    pumpFor(RESPONSE_TIMEOUT_MS);
    // The old run woke to silence and did nothing: no resend, no error, one answer.
    EXPECT_EQ(device->calls(Call::Write).size(), 2u);
    EXPECT_TRUE(events("onError").empty());
    EXPECT_EQ(events("onReadFinished").size(), 1u);
    EXPECT_FALSE(api->isBusy());
}

TEST_F(LinkSeenFromThePage, ClosingThePortUnderAWaitingRunEndsItWithoutDriverCalls) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_NE(api->closeDevice(), RESULT_BUSY);
    const size_t callsAtClose = device->calls().size();
    pumpFor(2 * RESPONSE_TIMEOUT_MS);
    EXPECT_EQ(device->calls().size(), callsAtClose);
    EXPECT_TRUE(events("onError").empty());
    EXPECT_FALSE(api->isBusy());
    EXPECT_FALSE(device->isOpen());
}

TEST_F(LinkSeenFromThePage, AFailedWriteIsLoggedAndTheSilenceRulesFollow) {
    connect();
    device->failNext(Call::Write, FT_IO_ERROR);
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    ASSERT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    EXPECT_EQ(consoleLines("write: error"), 1u);
    EXPECT_EQ(consoleLines("Device not responding"), 1u);
    EXPECT_EQ(device->calls(Call::Write).size(), 2u);
}

TEST_F(LinkSeenFromThePage, ARequestWithoutAnOpenPortFailsItsWriteAndMeetsSilence) {
    ASSERT_EQ(api->getFirmwareVersion(), 0u);  // no port: the method still hands it to the link
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_NO_ANSWER)));
    EXPECT_EQ(consoleLines("write: error"), 1u);
    EXPECT_TRUE(device->calls().empty());
}

TEST_F(LinkSeenFromThePage, RideSummaryIsReadOnceTheQueueHoldsStill) {
    connect(0x13);
    // The chunks must fall between the link's polls; a slower clock gives the simulated line's
    // own thread room to keep its pace on a busy machine.
    win32::ScopedClockRate slower(2.0);
    // Two GPS summaries of 20 bytes, trickling in three chunks 800 ms apart.
    std::vector<uint8_t> records(2 * RIDE_SUMMARY_SIZE_ORVEK_GPS, 0x01);
    const std::vector<uint8_t> wire = answerWire(answerContent(records, 0x20));
    responder->enqueue(SimulatedReply::answer(wire, 100, 3, 800));
    ASSERT_EQ(api->readRideSummary(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));

    auto reads = device->calls(Call::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].bytes.size(), wire.size());  // all of it, in one read
    EXPECT_GE(consoleLines("GetQueueStatus = FT_OK, rxBytes = "), 2u);
    FB::VariantMap result = payload("onReadFinished").convert_cast<FB::VariantMap>();
    EXPECT_EQ(result["result"].convert_cast<FB::VariantList>().size(), 2u);
    // The progress event came first, from inside the page call.
    ASSERT_EQ(events("onReadProgress").size(), 1u);
}

TEST_F(LinkSeenFromThePage, AnAnswerAtOnceStillGetsOneSummaryPoll) {
    connect(0x12);
    responder->enqueue(SimulatedReply::answer(answerWire(answerContent({}, 0x20))));
    ASSERT_EQ(api->readRideSummary(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    EXPECT_EQ(consoleLines("GetQueueStatus = FT_OK, rxBytes = "), 1u);
}

TEST_F(LinkSeenFromThePage, ShutdownWaitsForTheWaitingRunThenClosesThePort) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    host->shutdown();
    plugin->shutdown();  // joins the reader: returns once its wait has ended
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
    EXPECT_TRUE(events("onError").empty());
}
