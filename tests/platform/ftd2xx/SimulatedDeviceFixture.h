/*
 * Gives each ftd2xx test a fresh simulated setup. SetUp empties the device registry, turns off
 * real USB devices, and registers one simulated device whose responder the test shares to script
 * replies. TearDown closes the open handle and every event the helpers made, then empties the
 * registry and turns USB back on. The helpers act on m_handle and report driver failures as
 * non-fatal expectations, so a test carries on past them.
 */
#pragma once

// One registered simulated device with a scripted responder, USB devices hidden and the clock
// at 100 times real speed, so waits of seconds take tens of milliseconds.

#include "platform/ftd2xx/ScriptedResponder.h"
#include "platform/ftd2xx/SimulatedDevice.h"
#include "platform/ftd2xx/SimulatedDeviceRegistry.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/ftd2xx/ftd2xx.h"
#include "platform/win32/Clock.h"
#include "platform/win32/SyncApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SimulatedDeviceFixture : public ::testing::Test {
protected:
    static constexpr const char* SERIAL = "SIM0001";

    // The clock rate is a member, so it is in force from before SetUp until after TearDown.
    SimulatedDeviceFixture() : m_fastClock(100.0) {}

    void SetUp() override {
        ftd2xx::SimulatedDeviceRegistry::clear();
        ftd2xx::setUsbDevicesEnabled(false);
        m_device = std::make_shared<ftd2xx::SimulatedDevice>(SERIAL, "Orvek test unit");
        m_responder = std::make_shared<ftd2xx::ScriptedResponder>();
        m_device->setResponder(m_responder);
        ftd2xx::SimulatedDeviceRegistry::add(m_device);
    }

    void TearDown() override {
        // A test that closes m_handle itself must set it back to nullptr, or it is closed a second
        // time here.
        if (m_handle != nullptr) FT_Close(m_handle);
        for (HANDLE event : m_events) CloseHandle(event);
        ftd2xx::SimulatedDeviceRegistry::clear();
        ftd2xx::setUsbDevicesEnabled(true);
    }

    static FT_STATUS openBySerial(const std::string& serial, FT_HANDLE* handle) {
        return FT_OpenEx(const_cast<char*>(serial.c_str()), FT_OPEN_BY_SERIAL_NUMBER, handle);
    }

    FT_HANDLE open() {
        EXPECT_EQ(FT_OK, openBySerial(SERIAL, &m_handle));
        return m_handle;
    }

    // An auto-reset event registered for every kind of notification the link asks for.
    HANDLE registerEvent(DWORD mask = FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS | FT_EVENT_LINE_STATUS) {
        // Each event goes into m_events so TearDown closes it, even when an expectation below
        // fails.
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"");
        m_events.push_back(event);
        EXPECT_EQ(FT_OK, FT_SetEventNotification(m_handle, mask, event));
        return event;
    }

    FT_STATUS write(const std::vector<uint8_t>& bytes) {
        // FT_Write takes a pointer to writable data, so it gets a copy and the caller's bytes are
        // left untouched.
        std::vector<uint8_t> copy = bytes;
        DWORD written = 0;
        return FT_Write(m_handle, copy.data(), static_cast<DWORD>(copy.size()), &written);
    }

    DWORD waiting() {
        DWORD count = 0;
        EXPECT_EQ(FT_OK, FT_GetQueueStatus(m_handle, &count));
        return count;
    }

    std::vector<uint8_t> read(DWORD count) {
        std::vector<uint8_t> bytes(count);
        DWORD got = 0;
        EXPECT_EQ(FT_OK, FT_Read(m_handle, bytes.data(), count, &got));
        // Trims the vector to the bytes actually read, so a short read gives a shorter vector.
        bytes.resize(got);
        return bytes;
    }

    win32::ScopedClockRate m_fastClock;
    std::shared_ptr<ftd2xx::SimulatedDevice> m_device;
    std::shared_ptr<ftd2xx::ScriptedResponder> m_responder;
    FT_HANDLE m_handle = nullptr;
    std::vector<HANDLE> m_events;
};
