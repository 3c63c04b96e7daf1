/*
 * Checks two conversions from the driver API's port settings to library terms: libftdi line
 * properties from the word-length, stop-bit and parity constants, and the libusb write timeout
 * from the driver's milliseconds.
 */
#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/FtdiPortSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FtdiPortSettings, DataCharacteristicsMapToLibftdiLineProperties) {
    struct Case {
        uint8_t wordLength, stopBits, parity;
        ftdi_bits_type bits;
        ftdi_stopbits_type stop;
        ftdi_parity_type parityType;
    };
    const Case cases[] = {
        {FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE, BITS_8, STOP_BIT_1, NONE},
        {FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_ODD, BITS_7, STOP_BIT_2, ODD},
        {FT_BITS_8, FT_STOP_BITS_2, FT_PARITY_EVEN, BITS_8, STOP_BIT_2, EVEN},
        {FT_BITS_7, FT_STOP_BITS_1, FT_PARITY_MARK, BITS_7, STOP_BIT_1, MARK},
        {FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_SPACE, BITS_8, STOP_BIT_1, SPACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wordLength) + " bits, stop " + std::to_string(c.stopBits) + ", parity " +
                     std::to_string(c.parity));
        // Each of the three parts is mapped on its own, so five rows cover every parity, both word
        // lengths and both stop-bit counts.
        const ftd2xx::FtdiLineProperty line = ftd2xx::ftdiLineProperty(c.wordLength, c.stopBits, c.parity);
        EXPECT_EQ(c.bits, line.bits);
        EXPECT_EQ(c.stop, line.stopBits);
        EXPECT_EQ(c.parityType, line.parity);
    }
}

TEST(FtdiPortSettings, WriteTimeoutNeverWaitsWithoutEnd) {
    const std::pair<uint32_t, int> cases[] = {
        {0, 5000},  // libusb would wait for ever
        {1, 1},
        {3000, 3000},
        {0x7FFFFFFFu, 0x7FFFFFFF},
        {0x80000000u, 5000},  // too large for libusb
        {0xFFFFFFFFu, 5000},
    };
    // Values from 1 to 0x7FFFFFFF, the largest positive int, pass through unchanged; in these
    // cases 0 and anything above that become 5000 ms, so each expected result is a positive int.
    for (const auto& [driverMs, usbMs] : cases) {
        SCOPED_TRACE(driverMs);
        EXPECT_EQ(usbMs, ftd2xx::usbWriteTimeoutMs(driverMs));
    }
}

}  // namespace
