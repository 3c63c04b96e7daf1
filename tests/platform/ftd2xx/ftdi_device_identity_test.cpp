/*
 * Checks the functions that turn USB descriptor data into identity values in the driver's terms:
 * chip type and speed flags from the release number, packed device and location IDs, and a text
 * key per bus position.
 */
#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/FtdiDeviceIdentity.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(FtdiDeviceIdentity, ReleaseNumberNamesTheChipAndItsSpeed) {
    struct Case {
        uint16_t release;
        uint32_t type;
        uint32_t flags;
    };
    const Case cases[] = {
        {0x0200, FT_DEVICE_AM, 0},
        {0x0400, FT_DEVICE_BM, 0},
        {0x0500, FT_DEVICE_2232C, 0},
        {0x0600, FT_DEVICE_232R, 0},
        {0x0700, FT_DEVICE_2232H, FT_FLAGS_HISPEED},
        {0x0800, FT_DEVICE_4232H, FT_FLAGS_HISPEED},
        {0x0900, FT_DEVICE_232H, FT_FLAGS_HISPEED},
        {0x1000, FT_DEVICE_X_SERIES, 0},
        {0x0000, FT_DEVICE_UNKNOWN, 0},
        {0x0300, FT_DEVICE_UNKNOWN, 0},
        {0x0601, FT_DEVICE_UNKNOWN, 0},
        {0xFFFF, FT_DEVICE_UNKNOWN, 0},
    };
    // Speed flags come from the chip type alone. Releases next to or between the listed ones, such
    // as 0x0300 and 0x0601, and the ends 0x0000 and 0xFFFF, give FT_DEVICE_UNKNOWN with no flags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const uint32_t type = ftd2xx::ftdiChipType(c.release);
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.flags, ftd2xx::ftdiChipSpeedFlags(type));
    }
}

TEST(FtdiDeviceIdentity, BusPlaceAndIdsFillTheirFields) {
    // The first argument fills the high 16 bits: 0x1234 and 0xABCD give 0x1234ABCD. The location
    // puts the bus in the high byte, so bus 1, address 12 gives 0x010C.
    EXPECT_EQ(0x1234ABCDu, ftd2xx::usbDeviceId(0x1234, 0xABCD));
    EXPECT_EQ(0xFFFF0000u, ftd2xx::usbDeviceId(0xFFFF, 0x0000));
    EXPECT_EQ(0x010Cu, ftd2xx::usbLocationId(1, 12));
    EXPECT_EQ(0xFFFFu, ftd2xx::usbLocationId(255, 255));
    // Two devices differ in key whenever their bus or address differs, also where the digits
    // would run together.
    EXPECT_EQ("usb:1:12", ftd2xx::usbDeviceKey(1, 12));
    EXPECT_NE(ftd2xx::usbDeviceKey(1, 12), ftd2xx::usbDeviceKey(11, 2));
    EXPECT_EQ("usb:255:255", ftd2xx::usbDeviceKey(255, 255));
}

}  // namespace
