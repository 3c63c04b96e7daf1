/*
 * Checks fit::computeCrc16, a 16-bit CRC over a byte buffer that can carry on from a given start
 * value.
 */
#include "platform/fit/Crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FitCrc, GivesTheCheckValueOfTheNineDigits) {
    const char* digits = "123456789";
    EXPECT_EQ(fit::computeCrc16(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0xBB3D);
}

// Starting the last five bytes from the first four's CRC gives the whole buffer's CRC; no bytes
// from the default start give 0.
TEST(FitCrc, RunsOnFromAnEarlierValueAsIfOverOneBuffer) {
    const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const uint16_t head = fit::computeCrc16(bytes, 4);
    EXPECT_EQ(fit::computeCrc16(bytes + 4, 5, head), 0xBB3D);
    EXPECT_EQ(fit::computeCrc16(bytes, 0), 0);
}

}  // namespace
