// The page console routine itself: what the unguarded write lets through and the guarded log drops.
#include "platform/firebreath/PageConsole.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using FB::TestBrowserHost;
using Mode = FB::TestBrowserHost::WindowMode;

TEST(PageConsole, WriteLetsPageErrorsThroughAndLogDropsThem) {
    const struct {
        Mode mode;
        bool writeThrows;
        size_t calls;  // console.log calls made by one write and one log
    } cases[] = {
        {Mode::Normal, false, 2},
        {Mode::NoWindow, false, 0},
        {Mode::NoConsole, false, 0},
        {Mode::ThrowingConsole, true, 0},
    };
    const FB::VariantList parts = FB::variant_list_of("rx")(uint16_t(9));
    for (const auto& c : cases) {
        auto host = boost::make_shared<TestBrowserHost>();
        host->setWindowMode(c.mode);
        if (c.writeThrows)
            EXPECT_THROW(writePageConsole(host, parts), std::exception);
        else
            EXPECT_NO_THROW(writePageConsole(host, parts));
        EXPECT_NO_THROW(logToPageConsole(host, parts));
        auto calls = host->consoleCalls();
        ASSERT_EQ(calls.size(), c.calls) << int(c.mode);
        for (const auto& call : calls) EXPECT_EQ(call.args, FB::VariantList{FB::variant(parts)});
    }
    // No host at all: nothing to write to, and nothing to fail.
    EXPECT_NO_THROW(writePageConsole(FB::BrowserHostPtr(), parts));
}

TEST(PageConsole, ByteDumpOfNoBytesReadsNothing) {
    EXPECT_EQ(byteDumpText(0, nullptr), "");
    const uint8_t bytes[] = {0, 16, 255};
    EXPECT_EQ(byteDumpText(3, bytes), "0 16 255 ");
}
