/*
 * Checks that the driver API refuses bad handles and bad arguments before anything reaches the
 * simulated device, using the device's call log as proof. everyHandleCall gives one entry per
 * handle-taking call, each with fixed harmless arguments. The tests pair each entry with null,
 * closed, unknown and foreign handles, try bad arguments on an open handle, and check that refused
 * reads, writes and queue queries zero the caller's count.
 */
#include "tests/platform/ftd2xx/SimulatedDeviceFixture.h"

#include <functional>

namespace {

using HandleChecks = SimulatedDeviceFixture;

// Every driver call that takes a handle, with harmless arguments.
struct HandleCall {
    const char* name;
    std::function<FT_STATUS(FT_HANDLE)> invoke;
};

// The buffer and count are static so the lambdas, which capture nothing, point at storage that
// outlives the returned vector.
std::vector<HandleCall> everyHandleCall() {
    static uint8_t buffer[8];
    static DWORD count;
    return {
        {"FT_Close", [](FT_HANDLE h) { return FT_Close(h); }},
        {"FT_SetBaudRate", [](FT_HANDLE h) { return FT_SetBaudRate(h, 57600); }},
        {"FT_SetDataCharacteristics",
         [](FT_HANDLE h) { return FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); }},
        {"FT_SetUSBParameters", [](FT_HANDLE h) { return FT_SetUSBParameters(h, 4096, 65535); }},
        {"FT_SetTimeouts", [](FT_HANDLE h) { return FT_SetTimeouts(h, 3000, 3000); }},
        {"FT_Purge", [](FT_HANDLE h) { return FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX); }},
        {"FT_SetEventNotification", [](FT_HANDLE h) { return FT_SetEventNotification(h, 0, nullptr); }},
        {"FT_GetQueueStatus", [](FT_HANDLE h) { return FT_GetQueueStatus(h, &count); }},
        {"FT_Read", [](FT_HANDLE h) { return FT_Read(h, buffer, sizeof buffer, &count); }},
        {"FT_Write", [](FT_HANDLE h) { return FT_Write(h, buffer, sizeof buffer, &count); }},
        {"FT_StopInTask", [](FT_HANDLE h) { return FT_StopInTask(h); }},
        {"FT_RestartInTask", [](FT_HANDLE h) { return FT_RestartInTask(h); }},
        {"FT_ResetDevice", [](FT_HANDLE h) { return FT_ResetDevice(h); }},
        {"FT_ResetPort", [](FT_HANDLE h) { return FT_ResetPort(h); }},
        {"FT_CyclePort", [](FT_HANDLE h) { return FT_CyclePort(h); }},
    };
}

TEST_F(HandleChecks, NullClosedUnknownAndForeignHandlesAreRefusedByEveryCall) {
    FT_HANDLE closed = nullptr;
    // Opening and closing gives a real handle value that is no longer valid; these two calls are
    // the only ones the log should hold at the end.
    ASSERT_EQ(FT_OK, openBySerial(SERIAL, &closed));
    ASSERT_EQ(FT_OK, FT_Close(closed));
    // A live handle of another kind must be refused too; it goes into m_events so TearDown closes
    // it.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"");
    m_events.push_back(event);

    const struct {
        const char* name;
        FT_HANDLE handle;
    } badHandles[] = {
        {"null", nullptr},
        {"closed", closed},
        {"unknown", reinterpret_cast<FT_HANDLE>(uintptr_t(0x40000001))},
        {"an event handle", event},
    };
    // 4 handles times 15 calls gives 60 cases, each expecting FT_INVALID_HANDLE, including
    // FT_Close itself.
    for (const auto& bad : badHandles) {
        for (const HandleCall& call : everyHandleCall()) {
            SCOPED_TRACE(std::string(bad.name) + " / " + call.name);
            EXPECT_EQ(FT_INVALID_HANDLE, call.invoke(bad.handle));
        }
    }
    // None of them reached the device: only the one real opening and closing are logged.
    ASSERT_EQ(2u, m_device->calls().size());
}

TEST_F(HandleChecks, BadArgumentsOnAnOpenHandleAreRefusedBeforeTheDevice) {
    const FT_HANDLE h = open();
    uint8_t buffer[4];
    DWORD count = 99;
    // Closed at once, so the value passed to FT_SetEventNotification names an event that no longer
    // exists.
    HANDLE closedEvent = CreateEventW(nullptr, FALSE, FALSE, L"");
    CloseHandle(closedEvent);

    const struct {
        const char* name;
        FT_STATUS expected;
        std::function<FT_STATUS()> invoke;
    } cases[] = {
        {"baud rate 0", FT_INVALID_BAUD_RATE, [&] { return FT_SetBaudRate(h, 0); }},
        {"9 data bits", FT_INVALID_PARAMETER, [&] { return FT_SetDataCharacteristics(h, 9, 0, 0); }},
        {"1.5 stop bits", FT_INVALID_PARAMETER, [&] { return FT_SetDataCharacteristics(h, 8, 1, 0); }},
        {"parity 5", FT_INVALID_PARAMETER, [&] { return FT_SetDataCharacteristics(h, 8, 0, 5); }},
        {"in size not whole packets", FT_INVALID_PARAMETER, [&] { return FT_SetUSBParameters(h, 100, 65535); }},
        {"in size 0", FT_INVALID_PARAMETER, [&] { return FT_SetUSBParameters(h, 0, 65535); }},
        {"unknown purge bit", FT_INVALID_PARAMETER, [&] { return FT_Purge(h, 4); }},
        {"closed event", FT_INVALID_PARAMETER,
         [&] { return FT_SetEventNotification(h, FT_EVENT_RXCHAR, closedEvent); }},
        {"null event", FT_INVALID_PARAMETER, [&] { return FT_SetEventNotification(h, FT_EVENT_RXCHAR, nullptr); }},
        {"queue count null", FT_INVALID_PARAMETER, [&] { return FT_GetQueueStatus(h, nullptr); }},
        {"read into null", FT_INVALID_PARAMETER, [&] { return FT_Read(h, nullptr, 4, &count); }},
        {"read count null", FT_INVALID_PARAMETER, [&] { return FT_Read(h, buffer, 4, nullptr); }},
        {"write from null", FT_INVALID_PARAMETER, [&] { return FT_Write(h, nullptr, 4, &count); }},
        {"write count null", FT_INVALID_PARAMETER, [&] { return FT_Write(h, buffer, 4, nullptr); }},
        {"list count null", FT_INVALID_PARAMETER, [&] { return FT_CreateDeviceInfoList(nullptr); }},
        {"info count null", FT_INVALID_PARAMETER, [&] { return FT_GetDeviceInfoList(nullptr, nullptr); }},
    };
    // The log is cleared after the opening, so an empty log at the end shows that no case reached
    // the device. The last two cases take no handle and are held to the same check.
    m_device->clearCalls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.invoke());
    }
    EXPECT_TRUE(m_device->calls().empty());
}

TEST_F(HandleChecks, OutCountsAreClearedWhenACallIsRefused) {
    // A caller that logs the count of a failed call must not log what it held before.
    for (FT_HANDLE h : {FT_HANDLE(nullptr), open()}) {
        DWORD count = 99;
        FT_Read(h, nullptr, 4, &count);
        EXPECT_EQ(0u, count);
        count = 99;
        FT_Write(h, nullptr, 4, &count);
        EXPECT_EQ(0u, count);
    }
    // FT_GetQueueStatus is checked with a null handle only; its null-count case is in the test
    // above.
    DWORD count = 99;
    FT_GetQueueStatus(nullptr, &count);
    EXPECT_EQ(0u, count);
}

}  // namespace
