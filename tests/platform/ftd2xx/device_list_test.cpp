/*
 * Tests how the driver API lists and opens the fixture's simulated devices, what FT_OpenEx
 * refuses, and how far listing may write into the caller's array. listDevices follows the two-step
 * protocol: FT_CreateDeviceInfoList gives a count, and FT_GetDeviceInfoList fills that many nodes
 * and reports how many it wrote. Tests that close the fixture's handle themselves reset m_handle
 * so TearDown does not close it again.
 */
#include "tests/platform/ftd2xx/SimulatedDeviceFixture.h"

#include <cstring>
#include <functional>

namespace {

using DeviceList = SimulatedDeviceFixture;

std::vector<FT_DEVICE_LIST_INFO_NODE> listDevices() {
    DWORD count = 0;
    EXPECT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    // The vector is sized from the first call's count and trimmed to the count the second call
    // reports.
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    EXPECT_EQ(FT_OK, FT_GetDeviceInfoList(nodes.data(), &count));
    nodes.resize(count);
    return nodes;
}

TEST_F(DeviceList, ListsRegisteredDevicesInOrderWithTheirFields) {
    // Names longer than their fields are cut so that each field still ends with a zero byte.
    ftd2xx::SimulatedDeviceRegistration second(std::make_shared<ftd2xx::SimulatedDevice>(
        "SERIAL-LONGER-THAN-16", std::string(70, 'd'), FT_DEVICE_2232C, 0x04036010));

    const auto nodes = listDevices();
    ASSERT_EQ(2u, nodes.size());
    EXPECT_STREQ(SERIAL, nodes[0].SerialNumber);
    EXPECT_STREQ("Orvek test unit", nodes[0].Description);
    EXPECT_EQ(FT_DEVICE_232R, nodes[0].Type);
    // The fixture's device was made with only a serial and a description, yet it is listed with
    // this type and ID.
    EXPECT_EQ(0x04036001u, nodes[0].ID);
    EXPECT_EQ(0u, nodes[0].Flags);
    EXPECT_EQ(nullptr, nodes[0].ftHandle);

    // Keeping 15 characters of the serial and 63 of the 70-character description, each followed by
    // a zero byte, shows fields of 16 and 64 bytes.
    EXPECT_EQ(std::string("SERIAL-LONGER-T"), nodes[1].SerialNumber);
    EXPECT_EQ(std::string(63, 'd'), nodes[1].Description);
    EXPECT_EQ(FT_DEVICE_2232C, nodes[1].Type);
    EXPECT_EQ(0x04036010u, nodes[1].ID);
}

TEST_F(DeviceList, AnOpenDeviceIsListedWithItsHandle) {
    const FT_HANDLE h = open();
    const auto nodes = listDevices();
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(FT_FLAGS_OPENED, nodes[0].Flags & FT_FLAGS_OPENED);
    EXPECT_EQ(h, nodes[0].ftHandle);

    ASSERT_EQ(FT_OK, FT_Close(h));
    // Cleared after the explicit close so TearDown leaves the handle alone.
    m_handle = nullptr;
    const auto after = listDevices();
    // The closed device is still listed, with its open flag and its handle cleared.
    EXPECT_EQ(0u, after[0].Flags & FT_FLAGS_OPENED);
    EXPECT_EQ(nullptr, after[0].ftHandle);
}

TEST_F(DeviceList, NeverWritesPastTheRoomTheCallerMade) {
    DWORD count = 0;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    ASSERT_EQ(1u, count);
    // A device plugged in between counting and listing must not overrun the caller's array.
    ftd2xx::SimulatedDeviceRegistration late(std::make_shared<ftd2xx::SimulatedDevice>("LATE", "late"));
    DWORD laterCount = 0;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&laterCount));
    ASSERT_EQ(2u, laterCount);

    FT_DEVICE_LIST_INFO_NODE nodes[2];
    // Filling with 0xAB makes any byte written into the second node visible; room says the array
    // holds one node, though two devices are registered by then.
    std::memset(nodes, 0xAB, sizeof nodes);
    DWORD room = 1;
    ASSERT_EQ(FT_OK, FT_GetDeviceInfoList(nodes, &room));
    // room comes back as the number of nodes written, not as the number of devices.
    EXPECT_EQ(1u, room);
    const auto* untouched = reinterpret_cast<const unsigned char*>(&nodes[1]);
    for (size_t i = 0; i < sizeof nodes[1]; ++i) ASSERT_EQ(0xAB, untouched[i]) << "byte " << i;
}

TEST_F(DeviceList, NoDevicesListsNone) {
    ftd2xx::SimulatedDeviceRegistry::clear();
    // The count starts at 7 to show the call overwrites it; with a count of zero, a null array is
    // accepted.
    DWORD count = 7;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(FT_OK, FT_GetDeviceInfoList(nullptr, &count));
    EXPECT_EQ(0u, count);
}

TEST_F(DeviceList, OpenExRefusals) {
    FT_HANDLE first = open();
    ASSERT_NE(nullptr, first);
    char unknown[] = "NOBODY";
    char empty[] = "";
    char serial[] = "SIM0001";
    const struct {
        const char* name;
        FT_STATUS expected;
        std::function<FT_STATUS(FT_HANDLE*)> invoke;
    } cases[] = {
        {"unknown serial", FT_DEVICE_NOT_FOUND,
         [&](FT_HANDLE* h) { return FT_OpenEx(unknown, FT_OPEN_BY_SERIAL_NUMBER, h); }},
        {"empty serial", FT_DEVICE_NOT_FOUND,
         [&](FT_HANDLE* h) { return FT_OpenEx(empty, FT_OPEN_BY_SERIAL_NUMBER, h); }},
        {"null serial", FT_INVALID_PARAMETER,
         [&](FT_HANDLE* h) { return FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, h); }},
        {"unknown way to open", FT_INVALID_PARAMETER, [&](FT_HANDLE* h) { return FT_OpenEx(serial, 8, h); }},
        {"already open", FT_DEVICE_NOT_OPENED,
         [&](FT_HANDLE* h) { return FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, h); }},
    };
    // The "already open" case is refused because first is still open. Each case starts from a
    // non-null handle, so a refusal must set it back to null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x99));
        EXPECT_EQ(c.expected, c.invoke(&h));
        EXPECT_EQ(nullptr, h);
    }
    // Refused as a bad argument, not as already open, so the out pointer is checked before the
    // device's state.
    EXPECT_EQ(FT_INVALID_PARAMETER, FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, nullptr));
    // The refusals left the first opening alone.
    EXPECT_EQ(FT_OK, FT_SetBaudRate(first, 57600));
}

TEST_F(DeviceList, ScriptedOpenFailureIsAnsweredAndLogged) {
    // The refused open is still logged on the device with the status it returned, and the device
    // stays closed.
    m_device->failNext(ftd2xx::Call::Open, FT_DEVICE_NOT_OPENED);
    FT_HANDLE h = nullptr;
    EXPECT_EQ(FT_DEVICE_NOT_OPENED, openBySerial(SERIAL, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_FALSE(m_device->isOpen());
    const auto calls = m_device->calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(FT_DEVICE_NOT_OPENED, calls[0].status);
    // Only the next opening was scripted to fail.
    EXPECT_NE(nullptr, open());
}

TEST_F(DeviceList, OpensByDescriptionAndAgainAfterClose) {
    char description[] = "Orvek test unit";
    FT_HANDLE h = nullptr;
    ASSERT_EQ(FT_OK, FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &h));
    ASSERT_EQ(FT_OK, FT_Close(h));
    // Closing the same handle again is refused, and the next opening gets a different handle.
    EXPECT_EQ(FT_INVALID_HANDLE, FT_Close(h));
    FT_HANDLE again = open();
    EXPECT_NE(h, again);
}

TEST_F(DeviceList, UnregisteringHidesADeviceButLeavesAnOpenPortUsable) {
    const FT_HANDLE h = open();
    ftd2xx::SimulatedDeviceRegistry::remove(SERIAL);
    // count starts at 1, so the call must set it to 0 for the hidden device.
    DWORD count = 1;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(FT_OK, FT_SetBaudRate(h, 57600));
}

}  // namespace
