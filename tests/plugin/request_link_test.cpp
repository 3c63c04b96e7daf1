// The request link as the page meets it: writes, resends, the restart, errors and cancels, against
// a scripted head unit; the schedule of silence on a stopped clock that the test moves, the rest on
// the fast clock.
#include "tests/plugin/PluginHarness.h"

#include "device/CommandFrame.h"
#include "device/FreeSpace.h"
#include "device/RideSummaries.h"

#include <cmath>
#include <optional>

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

// The page's side of the link on a stopped clock: the test moves it from one waiting thread's
// deadline to the next, and judges each step by the clock instant it happened at, whatever real
// time the threads took.
class LinkSeenFromThePage : public PluginHarness {
protected:
    // Serves the page until a thread waits for a deadline ahead of the clock, then moves the
    // clock to it and returns it (0 when no thread came to wait).
    double advanceToNextDeadline() {
        host->pumpUntil([&] { return m_manual->nextDeadline(std::chrono::milliseconds(0)).has_value(); });
        return m_manual->advanceToNextDeadline().value_or(0.0);
    }

    // Serves the page until `count` writes have been made.
    bool waitForWrites(size_t count) {
        return host->pumpUntil([&] { return device->calls(Call::Write).size() >= count; });
    }

    // Serves the page until some thread waits for the clock to reach `clockMs`.
    bool waitingFor(double clockMs) {
        return host->pumpUntil([&] { return m_manual->awaitDeadline(clockMs, std::chrono::milliseconds(0)); });
    }

    // Once a thread waits for `clockMs`, moves the clock on to the next deadline, which must be
    // that one: nothing else may come first.
    void stepTo(double clockMs) {
        ASSERT_TRUE(waitingFor(clockMs));
        EXPECT_EQ(advanceToNextDeadline(), clockMs);
    }

    // Serves the page and moves the clock from deadline to deadline until `done` holds.
    bool runClockUntil(const std::function<bool()>& done) {
        return m_manual->runUntil([&] {
            host->pump();
            return done();
        });
    }

    // From a whole millisecond on, so that the sums of timeouts the test compares are exact.
    void stopTheClock() {
        m_manual.emplace();
        m_manual->advanceTo(std::ceil(win32::clockNowMs()));
    }

    std::optional<win32::ScopedManualClock> m_manual;
};

// On silence every write's reader run waits one whole response timeout, then the next write
// follows at that very instant: 0, 3, 6 s, the restart at 9 s, the error at 12 s.
TEST_F(LinkSeenFromThePage, SilenceAfterAConnectResendsTwiceRestartsOnceThenFails) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    stopTheClock();
    const double sent = win32::clockNowMs();
    ASSERT_EQ(api->getFirmwareVersion(), 0u);

    for (size_t write = 2; write <= 4; ++write) {
        SCOPED_TRACE(write);
        EXPECT_EQ(advanceToNextDeadline(), sent + (write - 1) * RESPONSE_TIMEOUT_MS);
        ASSERT_TRUE(waitForWrites(write));
    }
    EXPECT_EQ(advanceToNextDeadline(), sent + 4 * RESPONSE_TIMEOUT_MS);
    ASSERT_TRUE(waitForEvent("onError"));
    // The restart's run may still be on its way to the line of its write: count once every run
    // is over.
    ASSERT_TRUE(waitForReaderRuns(0));
    EXPECT_EQ(win32::clockNowMs(), sent + 4 * RESPONSE_TIMEOUT_MS);

    const std::vector<double> expected = {sent, sent + RESPONSE_TIMEOUT_MS, sent + 2 * RESPONSE_TIMEOUT_MS,
                                          sent + 3 * RESPONSE_TIMEOUT_MS};
    EXPECT_EQ(writeTimes(), expected);
    const CommandFrame version = buildVersionRequest();
    for (const auto& bytes : device->writes()) EXPECT_EQ(bytes, version.bytes);

    EXPECT_EQ(events("onError").size(), 1u);
    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
    EXPECT_EQ(consoleLines("Device not responding"), 4u);
    EXPECT_EQ(consoleLines(".......RESTART READING....... "), 1u);
    EXPECT_EQ(consoleLines("write: FT_OK, bytesWritten = "), 4u);
    EXPECT_FALSE(api->isBusy());  // cleared before onError was fired
}

// Before any connect answer the first silence is no answer, after one timeout and without a
// resend, even when the page cancelled meanwhile.
TEST_F(LinkSeenFromThePage, SilenceBeforeAnyConnectAnswerIsNoAnswerWithoutResend) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled during the wait" : "left waiting");
        if (cancel) startOver();
        stopTheClock();
        const double sent = win32::clockNowMs();
        ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
        if (cancel) {
            api->cancelReading();
            EXPECT_FALSE(api->isBusy());
        }
        EXPECT_EQ(advanceToNextDeadline(), sent + RESPONSE_TIMEOUT_MS);
        ASSERT_TRUE(waitForEvent("onError"));
        EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_NO_ANSWER)));
        EXPECT_EQ(writeTimes(), std::vector<double>{sent});
        EXPECT_EQ(consoleLines("Device not responding"), 1u);
        EXPECT_TRUE(events("onDeviceConnected").empty());
        m_manual.reset();
        device->clearCalls();
    }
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
    // The first connect waits only 3 s: the clock moves from read to read, so the resend is
    // answered within that wait however late its reader thread writes it.
    stopTheClock();
    const double sent = win32::clockNowMs();
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
    stepTo(sent + QUEUE_POLL_MS);  // the damaged answer is read and the connect written again
    stepTo(sent + 2 * QUEUE_POLL_MS);
    ASSERT_TRUE(waitForEvent("onDeviceConnected"));
    EXPECT_EQ(writeTimes(), (std::vector<double>{sent, sent + QUEUE_POLL_MS}));
    EXPECT_EQ(plugin->deviceModel(), DEVICE_ORVEK_1);
    EXPECT_TRUE(events("onError").empty());
}

TEST_F(LinkSeenFromThePage, AFrameAfterStopReadingIsNeitherReadNorHandled) {
    connect();
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer(), 200));
    // The stop comes before the answer is read, however slowly this thread runs.
    stopTheClock();
    ASSERT_EQ(api->getFreeSpace(), 0u);
    api->cancelReading();
    m_manual.reset();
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
    stopTheClock();
    const double sent = win32::clockNowMs();
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    api->cancelReading();
    ASSERT_EQ(api->getFreeSpace(), 0u);
    // The answer arrives; the new run's pause ends with the old run's wait.
    EXPECT_EQ(advanceToNextDeadline(), sent + 2000);
    ASSERT_TRUE(runClockUntil([&] { return !events("onReadFinished").empty(); }));
    // Both runs are past their waits: once they have ended, the old one has done nothing, no
    // resend, no error, and the answer was handled once.
    m_manual.reset();
    shutDownPlugin();
    EXPECT_EQ(writeTimes(), (std::vector<double>{sent, sent}));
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
    // Two GPS summaries of 20 bytes, trickling in three chunks 800 ms apart.
    stopTheClock();
    const double sent = win32::clockNowMs();
    std::vector<uint8_t> records(2 * RIDE_SUMMARY_SIZE_ORVEK_GPS, 0x01);
    const std::vector<uint8_t> wire = answerWire(answerContent(records, 0x20));
    responder->enqueue(SimulatedReply::answer(wire, 100, 3, 800));
    ASSERT_EQ(api->readRideSummary(), 0u);
    // The first chunk wakes the run, which pauses; the second comes during the pause, the third
    // during the next one, and the queue holds still over the pause after that.
    stepTo(sent + 100);
    ASSERT_TRUE(waitingFor(sent + 100 + QUEUE_POLL_MS));
    stepTo(sent + 900);
    stepTo(sent + 1100);
    ASSERT_TRUE(waitingFor(sent + 1100 + QUEUE_POLL_MS));
    stepTo(sent + 1700);
    stepTo(sent + 2100);
    stepTo(sent + 3100);
    ASSERT_TRUE(waitForEvent("onReadFinished"));

    auto reads = device->calls(Call::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].bytes.size(), wire.size());  // all of it, in one read
    EXPECT_EQ(consoleLines("GetQueueStatus = FT_OK, rxBytes = "), 2u);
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
