#include "tests/platform/ftd2xx/SimulatedDeviceFixture.h"

#include "platform/ftd2xx/ReceiveQueue.h"
#include "platform/win32/HandleTable.h"
#include "tests/platform/win32/HangGuard.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using ftd2xx::Call;
using ftd2xx::SimulatedReply;
using SimulatedPort = SimulatedDeviceFixture;

const std::vector<uint8_t> REQUEST = {0x10, 0x02, 0x01, 0x20, 0x00, 0x00, 0x33};
const std::vector<uint8_t> ANSWER = {0x10, 0x02, 0x01, 0x00, 0x02, 0x00, 0x12, 0x07, 0x2C, 0x10, 0x10};

TEST_F(SimulatedPort, LogsTheOpenAndConfigureSequenceWithArgumentsInOrder) {
    const FT_HANDLE h = open();
    EXPECT_EQ(FT_OK, FT_SetBaudRate(h, 57600));
    EXPECT_EQ(FT_OK, FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
    EXPECT_EQ(FT_OK, FT_SetUSBParameters(h, 4096, 65535));
    EXPECT_EQ(FT_OK, FT_SetTimeouts(h, 3000, 3000));
    EXPECT_EQ(FT_OK, FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX));

    const auto calls = m_device->calls();
    const std::vector<std::pair<Call, std::vector<uint32_t>>> expected = {
        {Call::Open, {}},
        {Call::SetBaudRate, {57600}},
        {Call::SetDataCharacteristics, {8, 0, 0}},
        {Call::SetUsbParameters, {4096, 65535}},
        {Call::SetTimeouts, {3000, 3000}},
        {Call::Purge, {3}},
    };
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(ftd2xx::callName(calls[i].call));
        EXPECT_EQ(expected[i].first, calls[i].call);
        EXPECT_EQ(expected[i].second, calls[i].arguments);
        EXPECT_EQ(FT_OK, calls[i].status);
        if (i > 0) {
            EXPECT_GE(calls[i].clockMs, calls[i - 1].clockMs);
        }
    }
}

TEST_F(SimulatedPort, AnswerArrivesAfterItsDelayInChunks) {
    // On a stopped clock each piece comes exactly when the test moves the clock to its time,
    // however late the device's thread delivers it.
    win32::ScopedManualClock stopped;
    const FT_HANDLE h = open();
    const HANDLE event = registerEvent();
    // Pieces of 3, 4 and 4 bytes at 500, 700 and 900 clock ms after the write.
    m_responder->enqueue(SimulatedReply::answer(ANSWER, 500.0, 3, 200.0));
    ASSERT_EQ(FT_OK, write(REQUEST));
    const double written = m_device->calls(Call::Write).at(0).clockMs;

    const DWORD waitingAfter[] = {3, 7, 11};
    for (size_t piece = 0; piece < 3; ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));  // nothing before the piece's time
        EXPECT_EQ(piece == 0 ? 0u : waitingAfter[piece - 1], waiting());
        EXPECT_EQ(stopped.advanceToNextDeadline(), written + 500.0 + 200.0 * piece);
        // The wait's own deadline lies beyond the clock, which stands still: it ends with the piece.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 3000));
        EXPECT_EQ(waitingAfter[piece], waiting());
    }
    EXPECT_EQ(ANSWER, read(11));
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{REQUEST}, m_device->writes());
    EXPECT_EQ(0u, waiting());
    (void)h;
}

TEST_F(SimulatedPort, SilenceLeavesTheEventUnsignalledForTheWholeWait) {
    open();
    const HANDLE event = registerEvent();
    ASSERT_EQ(FT_OK, write(REQUEST));
    const double start = win32::clockNowMs();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 3000));
    EXPECT_GE(win32::clockNowMs() - start, 3000.0);
    EXPECT_EQ(0u, waiting());
}

TEST_F(SimulatedPort, ModemStatusEventSignalsWithoutData) {
    open();
    SimulatedReply statusOnly;
    statusOnly.modemStatusEvent = true;
    statusOnly.delayMs = 100.0;

    // The link's mask wakes on it; a mask of received characters only does not. The clock stands
    // still, so the status comes when the test moves the clock, before any wait can end on time.
    win32::ScopedManualClock stopped;
    const HANDLE all = registerEvent();
    m_responder->enqueue(statusOnly);
    ASSERT_EQ(FT_OK, write(REQUEST));
    EXPECT_EQ(stopped.advanceToNextDeadline(), m_device->calls(Call::Write).back().clockMs + 100.0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(all, 3000));
    EXPECT_EQ(0u, waiting());

    const HANDLE dataOnly = registerEvent(FT_EVENT_RXCHAR);
    m_responder->enqueue(statusOnly);
    ASSERT_EQ(FT_OK, write(REQUEST));
    const double written = m_device->calls(Call::Write).back().clockMs;
    auto waited = std::async(std::launch::async, [dataOnly] { return WaitForSingleObject(dataOnly, 1000); });
    EXPECT_EQ(stopped.advanceToNextDeadline(), written + 100.0);
    // The status has come and gone by the time the clock moves on to the wait's end.
    EXPECT_TRUE(stopped.advanceToNextDeadline().has_value());
    EXPECT_EQ(WAIT_TIMEOUT, getWithinHangGuard(waited, "the wait for data"));
}

TEST_F(SimulatedPort, ScriptedFailuresHitTheNextCallOfTheirKindOnly) {
    const FT_HANDLE h = open();
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"");
    m_events.push_back(event);
    uint8_t buffer[4] = {1, 2, 3, 4};
    DWORD count = 0;
    const struct {
        Call call;
        std::function<FT_STATUS()> invoke;
    } cases[] = {
        {Call::SetBaudRate, [&] { return FT_SetBaudRate(h, 57600); }},
        {Call::SetDataCharacteristics, [&] { return FT_SetDataCharacteristics(h, 8, 0, 0); }},
        {Call::SetUsbParameters, [&] { return FT_SetUSBParameters(h, 4096, 65535); }},
        {Call::SetTimeouts, [&] { return FT_SetTimeouts(h, 3000, 3000); }},
        {Call::Purge, [&] { return FT_Purge(h, FT_PURGE_RX); }},
        {Call::SetEventNotification, [&] { return FT_SetEventNotification(h, 7, event); }},
        {Call::GetQueueStatus, [&] { return FT_GetQueueStatus(h, &count); }},
        {Call::Read, [&] { return FT_Read(h, buffer, 0, &count); }},
        {Call::Write, [&] { return FT_Write(h, buffer, sizeof buffer, &count); }},
        {Call::StopInTask, [&] { return FT_StopInTask(h); }},
        {Call::RestartInTask, [&] { return FT_RestartInTask(h); }},
        {Call::ResetDevice, [&] { return FT_ResetDevice(h); }},
        {Call::ResetPort, [&] { return FT_ResetPort(h); }},
        {Call::CyclePort, [&] { return FT_CyclePort(h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ftd2xx::callName(c.call));
        m_device->failNext(c.call, FT_IO_ERROR);
        count = 99;
        EXPECT_EQ(FT_IO_ERROR, c.invoke());
        // A count a call hands out is 0 when the call fails; the others leave it alone.
        EXPECT_TRUE(count == 0 || count == 99) << count;
        EXPECT_EQ(FT_OK, c.invoke());
        const auto logged = m_device->calls(c.call);
        ASSERT_EQ(2u, logged.size());
        EXPECT_EQ(FT_IO_ERROR, logged[0].status);
        EXPECT_EQ(FT_OK, logged[1].status);
    }
    // The failed write reached nobody: one accepted write only.
    EXPECT_EQ(1u, m_device->writes().size());
}

TEST_F(SimulatedPort, FailedWriteIsNotAnswered) {
    open();
    const HANDLE event = registerEvent();
    m_responder->setFallback(SimulatedReply::answer(ANSWER));
    m_device->failEvery(Call::Write, FT_IO_ERROR);
    EXPECT_EQ(FT_IO_ERROR, write(REQUEST));
    EXPECT_EQ(FT_IO_ERROR, write(REQUEST));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 500));
    m_device->clearFailures();
    // The answer is due at once; on a stopped clock the wait ends with it however late it comes.
    win32::ScopedManualClock stopped;
    EXPECT_EQ(FT_OK, write(REQUEST));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 3000));
    EXPECT_EQ(ANSWER, read(waiting()));
}

TEST_F(SimulatedPort, ScriptedCloseFailureStillClosesThePort) {
    const FT_HANDLE h = open();
    m_device->failNext(Call::Close, FT_IO_ERROR);
    EXPECT_EQ(FT_IO_ERROR, FT_Close(h));
    m_handle = nullptr;
    EXPECT_FALSE(m_device->isOpen());
    EXPECT_EQ(FT_INVALID_HANDLE, FT_SetBaudRate(h, 57600));
    EXPECT_NE(nullptr, open());
}

TEST_F(SimulatedPort, ReadTakesWhatWaitsAndWaitsOnlyForMissingBytes) {
    const FT_HANDLE h = open();
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, 3000, 3000));
    m_device->deliver({1, 2, 3, 4});
    ASSERT_EQ(4u, waiting());

    // More than waits: the read waits out its time-out, then returns what there is.
    const double start = win32::clockNowMs();
    std::vector<uint8_t> bytes(10);
    DWORD got = 0;
    ASSERT_EQ(FT_OK, FT_Read(h, bytes.data(), 10, &got));
    EXPECT_GE(win32::clockNowMs() - start, 3000.0);
    EXPECT_EQ(4u, got);

    // Exactly what waits, the way the link reads: no wait at all. On a stopped clock a read that
    // waited would never end; the guard only keeps a broken read from hanging the test.
    {
        win32::ScopedManualClock stopped;
        m_device->deliver({5, 6});
        const uint32_t count = waiting();
        auto reader = std::async(std::launch::async, [&] { return read(count); });
        EXPECT_EQ((std::vector<uint8_t>{5, 6}), getWithinHangGuard(reader, "the read"));
    }
    const auto reads = m_device->calls(Call::Read);
    ASSERT_EQ(2u, reads.size());
    EXPECT_EQ((std::vector<uint32_t>{10, 4}), reads[0].arguments);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), reads[0].bytes);
}

TEST_F(SimulatedPort, EventRegisteredAfterTheBytesCameIsSignalledAtOnce) {
    open();
    m_device->deliver(ANSWER);
    const HANDLE event = registerEvent();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
}

TEST_F(SimulatedPort, DriverSignalsItsOwnReferenceAfterTheEventHandleIsClosed) {
    open();
    const HANDLE event = registerEvent();
    const std::shared_ptr<win32::Event> held = win32::eventFromHandle(event);
    ASSERT_EQ(TRUE, CloseHandle(event));
    m_events.clear();
    m_device->deliver(ANSWER);
    EXPECT_TRUE(held->wait(0));
}

TEST_F(SimulatedPort, StoppedInTaskHoldsBytesBackUntilRestartOrPurge) {
    const FT_HANDLE h = open();
    ASSERT_EQ(FT_OK, FT_StopInTask(h));
    m_device->deliver({1, 2});
    EXPECT_EQ(0u, waiting());
    ASSERT_EQ(FT_OK, FT_RestartInTask(h));
    EXPECT_EQ(2u, waiting());

    // The link's stop: bytes that come during the stop are flushed with the rest.
    ASSERT_EQ(FT_OK, FT_StopInTask(h));
    m_device->deliver({3, 4});
    ASSERT_EQ(FT_OK, FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX));
    ASSERT_EQ(FT_OK, FT_RestartInTask(h));
    EXPECT_EQ(0u, waiting());
}

TEST_F(SimulatedPort, AnswersStillOnTheirWayAreLostWhenThePortCloses) {
    const FT_HANDLE h = open();
    m_responder->enqueue(SimulatedReply::answer(ANSWER, 1000.0));
    ASSERT_EQ(FT_OK, write(REQUEST));
    ASSERT_EQ(FT_OK, FT_Close(h));
    open();
    const HANDLE event = registerEvent();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 2000));
    EXPECT_EQ(0u, waiting());
}

TEST_F(SimulatedPort, PurgeDoesNotStopAnAnswerTheDeviceIsStillSending) {
    // On a stopped clock the purge surely comes while the answer is still on its way.
    win32::ScopedManualClock stopped;
    const FT_HANDLE h = open();
    const HANDLE event = registerEvent();
    m_responder->enqueue(SimulatedReply::answer(ANSWER, 300.0));
    const double start = win32::clockNowMs();
    ASSERT_EQ(FT_OK, write(REQUEST));
    ASSERT_EQ(FT_OK, FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX));
    ASSERT_EQ(0u, waiting());
    EXPECT_EQ(stopped.advanceToNextDeadline(), start + 300.0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 3000));
    EXPECT_EQ(ANSWER, read(waiting()));
}

TEST_F(SimulatedPort, CloseUnderABlockedReadReturnsTheReader) {
    const FT_HANDLE h = open();
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, INFINITE, 3000));
    auto reader = std::async(std::launch::async, [h] {
        uint8_t buffer[16];
        DWORD got = 0;
        const FT_STATUS status = FT_Read(h, buffer, sizeof buffer, &got);
        return std::make_pair(status, got);
    });
    // Not ASSERTs: only the close ends the read, which the test would otherwise wait for for ever.
    EXPECT_TRUE(m_device->waitForCalls(Call::SetTimeouts, 1, 1000));
    EXPECT_EQ(FT_OK, FT_Close(h));
    m_handle = nullptr;
    const auto [status, got] = getWithinHangGuard(reader, "the blocked read");
    EXPECT_TRUE(status == FT_OK || status == FT_INVALID_HANDLE) << status;
    EXPECT_EQ(0u, got);
}

TEST_F(SimulatedPort, CallsRacingACloseEndWithInvalidHandle) {
    const FT_HANDLE h = open();
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h, 10, 10));
    const HANDLE event = registerEvent();
    m_responder->setFallback(SimulatedReply::answer(ANSWER, 0.0, 4, 1.0));
    std::vector<std::future<FT_STATUS>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(std::async(std::launch::async, [h, event] {
            std::vector<uint8_t> bytes = REQUEST;
            uint8_t buffer[64];
            for (;;) {
                DWORD count = 0;
                FT_STATUS status = FT_Write(h, bytes.data(), static_cast<DWORD>(bytes.size()), &count);
                if (status == FT_OK) status = FT_SetEventNotification(h, 7, event);
                if (status == FT_OK) status = FT_GetQueueStatus(h, &count);
                if (status == FT_OK) status = FT_Read(h, buffer, std::min<DWORD>(count, sizeof buffer), &count);
                if (status == FT_OK) status = FT_Purge(h, FT_PURGE_RX);
                if (status != FT_OK) return status;
            }
        }));
    }
    // Twenty seconds of real time whatever the clock's rate: a guard against a hang, however
    // slowly the workers run. The close comes either way, or the workers would never end.
    EXPECT_TRUE(m_device->waitForCalls(Call::Write, 40, static_cast<DWORD>(20000 * win32::clockRate())));
    EXPECT_EQ(FT_OK, FT_Close(h));
    m_handle = nullptr;
    for (auto& worker : workers) EXPECT_EQ(FT_INVALID_HANDLE, getWithinHangGuard(worker, "a worker"));
    EXPECT_FALSE(m_device->isOpen());
}

TEST_F(SimulatedPort, ARunawaySenderCannotGrowTheQueueOrTheLogWithoutBound) {
    const FT_HANDLE h = open();
    m_device->deliver(std::vector<uint8_t>(ftd2xx::ReceiveQueue::CAPACITY + 10, 0x55));
    EXPECT_EQ(ftd2xx::ReceiveQueue::CAPACITY, waiting());

    m_device->clearCalls();
    const size_t made = ftd2xx::SimulatedDevice::CALL_LOG_LIMIT + 5;
    for (size_t i = 0; i < made; ++i) FT_SetBaudRate(h, static_cast<ULONG>(i + 1));
    const auto calls = m_device->calls();
    ASSERT_EQ(ftd2xx::SimulatedDevice::CALL_LOG_LIMIT, calls.size());
    // The oldest went first; the count of calls made is still whole.
    EXPECT_EQ(std::vector<uint32_t>{6}, calls.front().arguments);
    EXPECT_TRUE(m_device->waitForCalls(Call::SetBaudRate, made, 0));
    EXPECT_FALSE(m_device->waitForCalls(Call::SetBaudRate, made + 1, 0));
}

// Records what reaches the device and echoes each write straight back.
class EchoResponder : public ftd2xx::SimulatedResponder {
public:
    void onWrite(ftd2xx::SimulatedDevice& device, const std::vector<uint8_t>& bytes) override { device.deliver(bytes); }
    void onControl(ftd2xx::SimulatedDevice&, Call call) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_controls.push_back(call);
    }
    std::vector<Call> controls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_controls;
    }

private:
    std::mutex m_mutex;
    std::vector<Call> m_controls;
};

TEST_F(SimulatedPort, ResponderAnswersWritesAndHearsOfControlCalls) {
    const auto echo = std::make_shared<EchoResponder>();
    m_device->setResponder(echo);
    const FT_HANDLE h = open();
    const HANDLE event = registerEvent();
    ASSERT_EQ(FT_OK, write(REQUEST));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(REQUEST, read(waiting()));

    FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX);
    FT_ResetDevice(h);
    FT_ResetPort(h);
    FT_CyclePort(h);
    FT_Close(h);
    m_handle = nullptr;
    EXPECT_EQ(
        (std::vector<Call>{Call::Open, Call::Purge, Call::ResetDevice, Call::ResetPort, Call::CyclePort, Call::Close}),
        echo->controls());
}

}  // namespace
