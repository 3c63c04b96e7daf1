// The request link on its own, with an owner that records what the link tells it, over a
// simulated port on a stopped clock that the test moves from deadline to deadline: tickets, the
// stop and its flush, and resends of the alternative request.
#include "device/link/RequestLink.h"

#include "platform/ftd2xx/ScriptedResponder.h"
#include "platform/ftd2xx/SimulatedDevice.h"
#include "platform/ftd2xx/SimulatedDeviceRegistry.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/win32/Clock.h"
#include "tests/device/AnswerFrames.h"
#include "tests/device/RequestWire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

const char* const SERIAL = "LINK0001";

class RecordingOwner : public RequestLinkOwner {
public:
    void linkFailed(const RequestTicket& ticket, uint8_t code, const LinkLock&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.push_back({ticket, code});
    }
    void linkLog(const FB::VariantList&) override {}

    std::vector<std::pair<RequestTicket, uint8_t>> failures() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<RequestTicket, uint8_t>> m_failures;
};

}  // namespace

class RequestLinkAlone : public ::testing::Test {
protected:
    RequestLinkAlone() {
        ftd2xx::setUsbDevicesEnabled(false);
        device->setResponder(responder);
        ftd2xx::SimulatedDeviceRegistry::add(device);
        EXPECT_EQ(FT_OpenEx(const_cast<char*>(SERIAL), FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        link = std::make_unique<RequestLink>(owner);
    }

    ~RequestLinkAlone() override {
        // A run may still wait; on the running clock the shutdown's join ends with its wait.
        m_manual.reset();
        link->shutdown();
        link.reset();
        FT_Close(handle);
        ftd2xx::SimulatedDeviceRegistry::clear();
        ftd2xx::setUsbDevicesEnabled(true);
    }

    // Moves the stopped clock from one waiting thread's deadline to the next until the condition
    // holds; false when it does not and nothing waits any more.
    bool waitUntil(const std::function<bool()>& condition) { return m_manual->runUntil(condition); }

    // Once a thread waits for `clockMs`, moves the clock on to the next deadline, which must be
    // that one: nothing else may come first.
    void stepTo(double clockMs) {
        ASSERT_TRUE(m_manual->awaitDeadline(clockMs));
        EXPECT_EQ(m_manual->advanceToNextDeadline(), clockMs);
    }

    RequestTicket send(const CommandFrame& frame, RequestHandlers handlers) {
        return link->send(handle, frame.length, frame.bytes, std::move(handlers));
    }

    win32::ScopedClockRate m_fastClock{20.0};
    std::optional<win32::ScopedManualClock> m_manual{std::in_place};
    std::shared_ptr<ftd2xx::SimulatedDevice> device = std::make_shared<ftd2xx::SimulatedDevice>(SERIAL, "Head unit");
    std::shared_ptr<ftd2xx::ScriptedResponder> responder = std::make_shared<ftd2xx::ScriptedResponder>();
    FT_HANDLE handle = nullptr;
    RecordingOwner owner;
    std::unique_ptr<RequestLink> link;
};

// The answer reaches the handler stored with its request, with that request's ticket. Once a
// newer request replaces it, the ticket is stale: it commits, stops, sends and writes nothing.
TEST_F(RequestLinkAlone, AnAnswerCarriesTheTicketOfItsRequestAndAStaleTicketChangesNothing) {
    std::mutex mutex;
    std::vector<RequestTicket> answered;
    std::vector<uint32_t> lengths;
    RequestHandlers handlers;
    handlers.answer = [&](const ReceivedFrame& frame) {
        std::lock_guard<std::mutex> lock(mutex);
        answered.push_back(frame.ticket);
        lengths.push_back(frame.length);
    };
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    const RequestTicket first = send(buildVersionRequest(), handlers);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !answered.empty();
    }));
    link->markConnected();
    responder->setFallback(SimulatedReply::silence());
    const RequestTicket second = send(buildFreeSpaceRequest(), handlers);
    EXPECT_NE(first, second);

    device->clearCalls();
    bool ran = false;
    EXPECT_FALSE(link->commitIfCurrent(first, [&](const LinkLock&) { ran = true; }));
    EXPECT_FALSE(link->stop(first, [&](const LinkLock&) { ran = true; }));
    EXPECT_FALSE(link->sendNext(first, handle, 7, wireOf(buildVersionRequest()), handlers));
    EXPECT_FALSE(link->setAltRequest(first, 7, wireOf(buildVersionRequest())));
    EXPECT_EQ(link->writeDirect(first, handle, wireOf(buildRideDetailEndAck()), 9), FT_OTHER_ERROR);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(device->calls().empty());
    EXPECT_TRUE(link->commitIfCurrent(second, [&](const LinkLock&) { ran = true; }));
    EXPECT_TRUE(ran);

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(answered, std::vector<RequestTicket>{first});
    EXPECT_EQ(lengths, std::vector<uint32_t>{6 + 5});
}

// Before any connect answer, silence reaches the owner as no answer, with its request's ticket.
// A stop flushes the device before what the owner ends with it runs; a stopped ticket commits
// nothing more.
TEST_F(RequestLinkAlone, SilenceReachesTheOwnerAndAStopFlushesBeforeTheOwnerEndsItsRequest) {
    responder->setFallback(SimulatedReply::silence());
    const double sent = win32::clockNowMs();
    const RequestTicket unanswered = send(buildVersionRequest(), RequestHandlers());
    ASSERT_TRUE(waitUntil([&] { return !owner.failures().empty(); }));
    EXPECT_EQ(win32::clockNowMs(), sent + RESPONSE_TIMEOUT_MS);  // one whole timeout, not less
    const auto failures = owner.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, unanswered);
    EXPECT_EQ(failures[0].second, ERROR_NO_ANSWER);

    // Connected from here on, so the stopped request's own silence ends quietly.
    link->markConnected();
    const RequestTicket ticket = send(buildVersionRequest(), RequestHandlers());
    device->clearCalls();
    std::vector<Call> flushed;
    EXPECT_TRUE(link->stop(ticket, [&](const LinkLock&) {
        for (const auto& record : device->calls()) flushed.push_back(record.call);
    }));
    EXPECT_EQ(flushed, (std::vector<Call>{Call::StopInTask, Call::Purge, Call::RestartInTask, Call::ResetDevice}));
    EXPECT_FALSE(link->commitIfCurrent(ticket, [](const LinkLock&) {}));
    EXPECT_FALSE(link->stop(ticket, [](const LinkLock&) {}));
}

// After silence, a resend writes the alternative request that a step of the request before set
// for its successor, or the request again when there is none.
TEST_F(RequestLinkAlone, ResendsWriteTheAlternativeRequestWhenThereIsOne) {
    link->markConnected();
    const CommandFrame request = buildVersionRequest();
    const CommandFrame alternative = buildRideDetailRequest(3, 7);
    struct Row {
        const char* name;
        std::vector<uint8_t> alt;
        uint16_t altLength;
        std::vector<uint8_t> resent;
    };
    const Row rows[] = {
        {"alternative set", alternative.bytes, alternative.length, wireOf(alternative)},
        {"no alternative", {}, 0, wireOf(request)},
    };
    std::atomic<size_t> answers{0};
    const Row* row = nullptr;
    RequestHandlers last;
    last.answer = [&](const ReceivedFrame&) { ++answers; };
    RequestHandlers first;
    first.answer = [&](const ReceivedFrame& frame) {
        link->setAltRequest(frame.ticket, row->altLength, row->alt);
        link->sendNext(frame.ticket, handle, request.length, request.bytes, last);
    };
    for (const Row& current : rows) {
        SCOPED_TRACE(current.name);
        row = &current;
        device->clearCalls();
        answers = 0;
        responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
        responder->enqueue(SimulatedReply::silence());
        responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
        const double sent = win32::clockNowMs();
        send(request, first);
        stepTo(sent + QUEUE_POLL_MS);                                        // answered: the next request
        stepTo(sent + QUEUE_POLL_MS + RESPONSE_TIMEOUT_MS);                  // its silence: the resend
        stepTo(sent + QUEUE_POLL_MS + RESPONSE_TIMEOUT_MS + QUEUE_POLL_MS);  // the resend answered
        const auto writes = device->writes();
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[1], wireOf(request));
        EXPECT_EQ(writes[2], current.resent);
        // The resent request is answered and handled before the next row begins.
        EXPECT_TRUE(waitUntil([&] { return answers == 1; }));
    }
}

// A report that follows a step's next request sees that request written; a step whose request is
// stale sends nothing and reports nothing.
TEST_F(RequestLinkAlone, AfterWriteFollowsTheWriteOfTheNextRequestOfItsExchange) {
    link->markConnected();
    responder->setFallback(SimulatedReply::silence());
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    std::promise<size_t> writesSeen;
    RequestHandlers first;
    first.answer = [&](const ReceivedFrame& frame) {
        const CommandFrame next = buildFreeSpaceRequest();
        link->sendNext(frame.ticket, handle, next.length, next.bytes, RequestHandlers(),
                       [&](const LinkLock&) { writesSeen.set_value(device->calls(Call::Write).size()); });
    };
    const double sent = win32::clockNowMs();
    const RequestTicket ticket = send(buildVersionRequest(), first);
    stepTo(sent + QUEUE_POLL_MS);
    std::future<size_t> seen = writesSeen.get_future();
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(seen.get(), 2u);

    bool ran = false;
    EXPECT_FALSE(link->sendNext(ticket, handle, 7, wireOf(buildVersionRequest()), RequestHandlers(),
                                [&](const LinkLock&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(device->calls(Call::Write).size(), 2u);
}
