// The page console as the plugin object and the scripting object write to it.
#include "platform/firebreath/ptr_cast.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "plugin/KestovanOrvekPlugin.h"
#include "plugin/KestovanOrvekPluginAPI.h"
#include "tests/platform/win32/HangGuard.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <future>
#include <thread>

using FB::TestBrowserHost;
using Mode = FB::TestBrowserHost::WindowMode;

namespace {

// Each case gets its own host and plugin object; the scripting object is the plugin's root JSAPI
// cast to the plugin's API type.
class ConsoleLog : public ::testing::Test {
protected:
    ConsoleLog() : host(boost::make_shared<TestBrowserHost>()), plugin(boost::make_shared<KestovanOrvekPlugin>()) {
        plugin->SetHost(host);
        api = FB::ptr_cast<KestovanOrvekPluginAPI>(plugin->getRootJSAPI());
    }

    // Each of the two members under test, by name, so one table covers both.
    void logThrough(const std::string& who, const FB::VariantList& parts) {
        // Any name other than "plugin" writes through the scripting object.
        if (who == "plugin")
            plugin->log(parts);
        else
            api->log(parts);
    }

    boost::shared_ptr<TestBrowserHost> host;
    KestovanOrvekPluginPtr plugin;
    boost::shared_ptr<KestovanOrvekPluginAPI> api;
};

// Cases loop over both names, so each expectation holds for both writers.
const char* const WRITERS[] = {"plugin", "api"};

}  // namespace

TEST_F(ConsoleLog, OneCallWhoseSingleArgumentIsThePartsList) {
    for (const char* who : WRITERS) {
        host->clearConsole();
        // A string, a uint32_t and a uint8_t must arrive as one console call whose only argument
        // is a three-element list, the last element keeping its uint8_t type.
        logThrough(who, FB::variant_list_of("write: FT_OK, bytesWritten = ")(uint32_t(7))(uint8_t(2)));
        // An empty parts list still produces a call.
        logThrough(who, FB::variant_list_of());
        auto calls = host->consoleCalls();
        ASSERT_EQ(calls.size(), 2u) << who;
        ASSERT_EQ(calls[0].args.size(), 1u);
        FB::VariantList parts = calls[0].args[0].convert_cast<FB::VariantList>();
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0], FB::variant("write: FT_OK, bytesWritten = "));
        EXPECT_EQ(parts[1], FB::variant(uint32_t(7)));
        EXPECT_TRUE(parts[2].is_of_type<uint8_t>());
        // An empty message is still one call with one (empty) array.
        ASSERT_EQ(calls[1].args.size(), 1u);
        EXPECT_TRUE(calls[1].args[0].convert_cast<FB::VariantList>().empty());
    }
}

TEST_F(ConsoleLog, NothingWrittenAndNoErrorWhenThePageCannotTakeIt) {
    // The host has no window, no console, or a console that throws; in each mode neither writer
    // nor logBytes may throw, and no call is recorded.
    const Mode modes[] = {Mode::NoWindow, Mode::NoConsole, Mode::ThrowingConsole};
    for (Mode mode : modes) {
        host->setWindowMode(mode);
        for (const char* who : WRITERS) {
            EXPECT_NO_THROW(logThrough(who, FB::variant_list_of("lost")));
        }
        EXPECT_NO_THROW(plugin->logBytes(1, reinterpret_cast<const uint8_t*>("A"), "p"));
    }
    EXPECT_TRUE(host->consoleCalls().empty());
}

TEST_F(ConsoleLog, LinesFromAReaderThreadRunOnTheMainThreadInOrder) {
    std::atomic<bool> done{false};
    // The reader thread writes two lines and then sets done; the checks after the pump expect both
    // lines already recorded, each with the main thread's id and in the order they were written.
    std::thread reader([&] {
        plugin->log(FB::variant_list_of("Device not responding"));
        api->log(FB::variant_list_of("recieved = ")(uint32_t(12)));
        done = true;
    });
    ASSERT_TRUE(host->pumpUntil([&] { return done.load(); }));
    reader.join();
    auto calls = host->consoleCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], FB::variant(FB::variant_list_of("Device not responding").list()));
    EXPECT_EQ(calls[1].args[0], FB::variant(FB::variant_list_of("recieved = ")(uint32_t(12)).list()));
    for (const auto& call : calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST_F(ConsoleLog, ReaderLinesAfterShutdownFailAtOnceAndAreDropped) {
    // With the host shut down, log calls from another thread return without the main thread
    // pumping, and nothing reaches the console.
    host->shutdown();
    auto reader = std::async(std::launch::async, [&] {
        plugin->log(FB::variant_list_of("late"));
        api->log(FB::variant_list_of("late"));
    });
    // Ends without the main thread pumping: nothing waits on a dead host.
    getWithinHangGuard(reader, "the reader's logging");
    EXPECT_TRUE(host->consoleCalls().empty());
}

TEST_F(ConsoleLog, ByteDumpIsThePrefixAndDecimalBytesEachFollowedByABlank) {
    struct Row {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    // Each byte is written in decimal followed by a blank, e.g. {16, 2, 255} gives "16 2 255 "; no
    // bytes give an empty string, still sent as the second part.
    const Row rows[] = {
        {{}, ""},
        {{16, 2, 255}, "16 2 255 "},
        {{0}, "0 "},
    };
    for (const Row& row : rows) {
        host->clearConsole();
        plugin->logBytes(uint32_t(row.bytes.size()), row.bytes.data(), "rx: ");
        api->logBytes(uint32_t(row.bytes.size()), row.bytes.data(), "rx: ");
        auto calls = host->consoleCalls();
        ASSERT_EQ(calls.size(), 2u);
        for (const auto& call : calls)
            EXPECT_EQ(call.args[0], FB::variant(FB::variant_list_of("rx: ")(row.text).list()));
    }
}

TEST(ScriptingObject, GetPluginFailsOnceThePluginIsGone) {
    auto host = boost::make_shared<TestBrowserHost>();
    auto plugin = boost::make_shared<KestovanOrvekPlugin>();
    plugin->SetHost(host);
    auto api = FB::ptr_cast<KestovanOrvekPluginAPI>(plugin->getRootJSAPI());
    // A second getRootJSAPI returns the same scripting object.
    EXPECT_EQ(plugin->getRootJSAPI(), api);  // made once
    EXPECT_EQ(api->getPlugin(), plugin);
    // Once the root object is released and the last outside pointer to the plugin dropped,
    // getPlugin throws a script_error with this message.
    plugin->releaseRootJSAPI();
    plugin.reset();
    try {
        api->getPlugin();
        FAIL() << "expected a script error";
    } catch (const FB::script_error& e) {
        EXPECT_STREQ(e.what(), "The plugin is invalid");
    }
}

// Built directly with an empty host pointer; readLittleEndian(n, p) takes n bytes low byte first,
// so {0x34, 0x12} reads 0x1234 and a count of 0 reads 0.
TEST(ScriptingObject, ReadsLittleEndianFieldsWithTheSharedRoutine) {
    auto plugin = boost::make_shared<KestovanOrvekPlugin>();
    KestovanOrvekPluginAPI api(plugin, FB::BrowserHostPtr());
    const uint8_t page[] = {0x34, 0x12, 0xFF, 0xFF};
    EXPECT_EQ(api.readLittleEndian(2, page), 0x1234u);
    EXPECT_EQ(api.readLittleEndian(2, page + 2), 0xFFFFu);
    EXPECT_EQ(api.readLittleEndian(0, page), 0u);
}
