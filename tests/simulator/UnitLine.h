// The host's end of the line to a simulated unit, through the driver calls the system makes:
// write a request, then collect the bytes until one whole answer has arrived, woken by the
// driver's receive event. Waits run on the win32 clock, which the tests speed up.
#pragma once

#include "tests/simulator/AnswerWire.h"

#include "device/CommandFrame.h"
#include "platform/ftd2xx/ftd2xx.h"
#include "platform/win32/Clock.h"
#include "platform/win32/SyncApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

class UnitLine {
public:
    explicit UnitLine(const std::string& serialNumber) {
        std::vector<char> serial(serialNumber.begin(), serialNumber.end());
        serial.push_back('\0');
        m_status = FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &m_handle);
        if (m_status == FT_OK) FT_SetEventNotification(m_handle, FT_EVENT_RXCHAR, m_arrived);
    }
    ~UnitLine() {
        if (m_status == FT_OK) FT_Close(m_handle);
        CloseHandle(m_arrived);
    }
    UnitLine(const UnitLine&) = delete;
    UnitLine& operator=(const UnitLine&) = delete;

    bool isOpen() const { return m_status == FT_OK; }
    void close() {
        if (m_status == FT_OK) FT_Close(m_handle);
        m_status = FT_DEVICE_NOT_OPENED;
    }

    // Returns the clock time just before the bytes were handed to the driver.
    double write(const CommandFrame& frame) {
        return write(std::vector<uint8_t>(frame.bytes.begin(), frame.bytes.begin() + frame.length));
    }
    double write(std::vector<uint8_t> bytes) {
        const double now = win32::clockNowMs();
        DWORD written = 0;
        EXPECT_EQ(FT_OK, FT_Write(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
        return now;
    }

    // The wire bytes of the next whole answer, or none when it has not come within `timeoutMs`.
    // `arrivedMs` (if given) gets the clock time at which its last byte was seen.
    std::optional<std::vector<uint8_t>> readAnswer(double timeoutMs = 20000.0, double* arrivedMs = nullptr) {
        const double deadline = win32::clockNowMs() + timeoutMs;
        for (;;) {
            drain();
            if (const std::optional<WireAnswer> answer = readWireAnswer(m_received)) {
                if (arrivedMs != nullptr) *arrivedMs = win32::clockNowMs();
                std::vector<uint8_t> wire(m_received.begin(),
                                          m_received.begin() + static_cast<std::ptrdiff_t>(answer->wireLength));
                m_received.erase(m_received.begin(),
                                 m_received.begin() + static_cast<std::ptrdiff_t>(answer->wireLength));
                return wire;
            }
            const double remaining = deadline - win32::clockNowMs();
            if (remaining <= 0.0) return std::nullopt;
            // Bytes that came since the drain have set the event already: the wait ends at once.
            WaitForSingleObject(m_arrived, static_cast<DWORD>(std::ceil(remaining)));
        }
    }

    // readAnswer, then read back with readWireAnswer; fails the test when nothing came.
    WireAnswer answer() {
        const std::optional<std::vector<uint8_t>> wire = readAnswer();
        if (!wire) {
            ADD_FAILURE() << "no answer";
            return WireAnswer();
        }
        return *readWireAnswer(*wire);
    }

    // True when no byte at all arrives for `ms` clock milliseconds.
    bool staysSilent(double ms) {
        win32::sleepClock(ms);
        drain();
        return m_received.empty();
    }

private:
    void drain() {
        DWORD waiting = 0;
        ASSERT_EQ(FT_OK, FT_GetQueueStatus(m_handle, &waiting));
        if (waiting == 0) return;
        std::vector<uint8_t> bytes(waiting);
        DWORD read = 0;
        ASSERT_EQ(FT_OK, FT_Read(m_handle, bytes.data(), waiting, &read));
        m_received.insert(m_received.end(), bytes.begin(), bytes.begin() + read);
    }

    HANDLE m_arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set by every arrival
    FT_HANDLE m_handle = nullptr;
    FT_STATUS m_status = FT_DEVICE_NOT_OPENED;
    std::vector<uint8_t> m_received;
};
