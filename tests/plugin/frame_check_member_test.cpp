// The plugin object's frame check: the shared check, logging through the plugin's console.
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "plugin/KestovanOrvekPlugin.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

// Frame checks run through the plugin object, so their console lines reach the host set here and
// can be read back from its record.
TEST(PluginFrameCheck, ChecksUnstuffsAndLogsThroughThePageConsole) {
    auto host = boost::make_shared<FB::TestBrowserHost>();
    auto plugin = boost::make_shared<KestovanOrvekPlugin>();
    plugin->SetHost(host);

    // Nine bytes containing a doubled 0x10: the check must accept the frame, report seven
    // unstuffed bytes and leave 0x10 at index 6.
    std::vector<uint8_t> frame = {0x10, 0x02, 0x00, 0x20, 0x01, 0x00, 0x10, 0x10, 0x31};
    uint32_t unstuffed = 0;
    EXPECT_TRUE(plugin->checkFrame(uint32_t(frame.size()), frame.data(), &unstuffed));
    EXPECT_EQ(unstuffed, 7u);
    EXPECT_EQ(frame[6], 0x10);

    // The fifth byte claims nine data bytes, but only seven arrive; the log line below shows those
    // two numbers.
    std::vector<uint8_t> wrongLength = {0x10, 0x02, 0x00, 0x20, 0x09, 0x00, 0x00};
    EXPECT_FALSE(plugin->checkFrame(uint32_t(wrongLength.size()), wrongLength.data()));

    auto calls = host->consoleCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0],
              FB::variant(FB::variant_list_of("check II: ")(uint8_t(0x31))(" ?= ")(uint8_t(0x31)).list()));
    EXPECT_EQ(calls[1].args[0], FB::variant(FB::variant_list_of("check I: wrong length of buffer; dataLength=")(
                                                uint16_t(9))(", bytesReceived=")(uint32_t(7))
                                                .list()));
}
