#include "platform/ftd2xx/FtdiBackend.h"
#include "platform/ftd2xx/SimulatedDeviceRegistry.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/ftd2xx/ftd2xx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs on machines with and without FTDI hardware (and without USB access at all): the bus
// search must come back whatever it finds, and a serial number nobody has must be refused.
class FtdiBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ftd2xx::SimulatedDeviceRegistry::clear();
        ftd2xx::setUsbDevicesEnabled(true);
    }
    void TearDown() override { ftd2xx::setUsbDevicesEnabled(true); }
};

TEST_F(FtdiBackendTest, ListingTheBusAnswersWithoutFailing) {
    DWORD count = 0xFFFFFFFFu;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    ASSERT_LT(count, 1000u);
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count + 1);
    DWORD filled = count;
    EXPECT_EQ(FT_OK, FT_GetDeviceInfoList(nodes.data(), &filled));
    EXPECT_LE(filled, count);
    EXPECT_EQ(count, ftd2xx::FtdiBackend().listDevices().size());
}

TEST_F(FtdiBackendTest, UnknownSerialNumberIsNotFound) {
    FT_HANDLE handle = reinterpret_cast<FT_HANDLE>(uintptr_t(0x1234));
    char serial[] = "NO-SUCH-DEVICE-42";
    EXPECT_EQ(FT_DEVICE_NOT_FOUND, FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle));
    EXPECT_EQ(nullptr, handle);
}

}  // namespace
