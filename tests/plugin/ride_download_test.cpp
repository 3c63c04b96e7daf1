// The ride download as the page meets it: readRideDetail, a page acknowledged at a time with its
// progress, the end of the transfer, the header, and onReadFinished with the Base64 text of the
// FIT file, or onError; on the fast clock against a head unit that serves a built ride image.
#include "tests/plugin/PluginHarness.h"
#include "tests/plugin/RideUnit.h"

#include "tests/device/VariantPrint.h"
#include "tests/fitconv/support/Base64Text.h"
#include "tests/fitconv/support/RideImage.h"
#include "tests/platform/fit/support/FitCheck.h"
#include "tests/platform/fit/support/FitWalker.h"
#include "tests/platform/fit/support/ScopedVariable.h"
#include "tests/platform/fit/support/TempDir.h"
#include "tests/platform/win32/HangGuard.h"

#include "fitconv/Position.h"
#include "fitconv/RideImageOrvekGps.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using ftd2xx::Call;
using ftd2xx::SimulatedReply;
using namespace testsupport;

namespace {

constexpr uint32_t SERIAL = 0x0BADCAFE;
constexpr uint16_t RIDE = 5;

std::vector<uint8_t> pagesOf(const RideImage& image) {
    return std::vector<uint8_t>(image.at(0), image.at(0) + image.size());
}

// Start 14 March 2014, 09:07:05, as either model stores it.
const DateBytes PLAIN_START = {5, 7, 9, 14, 3, 14};
const DateBytes BCD_START = {0x05, 0x07, 0x09, 0x14, 0x03, 0x14};
const char* const START_FILE = "14-3-14_9-7-5.fit";

// Two samples in page 2 and one in the last page: only a final page stored at the index after the
// numbered pages puts the third one into the file. Heart rates tell the samples apart.
OrvekImage orvekRide(uint16_t pages, const DateBytes& start = PLAIN_START) {
    OrvekImage image(pages);
    image.setStart(start);
    // The first slot that lies wholly in the last page.
    size_t last = 0;
    while (OrvekImage::slotOffset(last) < size_t{pages} * RIDE_BLOCK_SIZE) ++last;
    image.setTotals(600, 590, 2000000, 1000, static_cast<uint32_t>(last + 1));
    image.setSample(0, {80, 121, 250, 150, 300, 200, 1000});
    image.setSample(1, {81, 122, 251, 151, 301, 201, 2000});
    image.setSample(last, {82, 177, 252, 152, 302, 202, 3000});
    return image;
}

GpsImage gpsRide(uint16_t pages, const DateBytes& start = BCD_START) {
    GpsImage image(pages);
    image.setStart(start);
    image.setTotals(600, 590, 2000000, 1000);
    image.setSample(0, {80, 0, 121, 150, 250, 300, 200, POSITION_NONE, POSITION_NONE, 1000});
    // The first slot of the last page.
    image.setSample(ORVEK_GPS_SAMPLES_PER_BLOCK * (pages - 1),
                    {82, 0, 177, 152, 252, 302, 202, POSITION_NONE, POSITION_NONE, 3000});
    return image;
}

// A page whose console holds the reader thread at the first line that starts with `line`, until
// the test lets it go: the step that wrote the line stands still there, mid-way. The lines of the
// thread that made it, which runs the page, are never held.
class GatedConsole : public FB::JSObject {
public:
    explicit GatedConsole(std::string line) : m_line(std::move(line)) {}

    bool HasProperty(const std::string&) const override { return false; }
    FB::variant GetProperty(const std::string&) const override { return FB::variant(); }
    bool InvokeAsync(const std::string&, const FB::VariantList&, const AsyncFailure&) override { return false; }
    FB::variant Invoke(const std::string&, const FB::VariantList& args) override {
        const FB::VariantList parts = args.at(0).convert_cast<FB::VariantList>();
        if (parts.empty() || parts[0] != FB::variant(m_line) || std::this_thread::get_id() == m_pageThread)
            return FB::variant();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_held || m_released) return FB::variant();
        m_held = true;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, HANG_GUARD, [this] { return m_released; }))
            ADD_FAILURE() << "the gate was never released";
        return FB::variant();
    }

    bool held() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }

    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, HANG_GUARD, [this] { return m_held; });
    }

    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const std::string m_line;
    const std::thread::id m_pageThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

class GatedWindow : public FB::JSObject {
public:
    explicit GatedWindow(FB::JSObjectPtr console) : m_console(std::move(console)) {}
    bool HasProperty(const std::string& name) const override { return name == "console"; }
    FB::variant GetProperty(const std::string& name) const override {
        return name == "console" ? FB::variant(m_console) : FB::variant();
    }
    FB::variant Invoke(const std::string&, const FB::VariantList&) override { return FB::variant(); }
    bool InvokeAsync(const std::string&, const FB::VariantList&, const AsyncFailure&) override { return false; }

private:
    FB::JSObjectPtr m_console;
};

// The host's shutdown lets the held step go, unless the test means to end the plugin while the
// step is held: then the test lets it go itself.
class GatedHost : public FB::TestBrowserHost {
public:
    enum class OnShutdown { Release, Hold };

    explicit GatedHost(const std::string& line, OnShutdown onShutdown = OnShutdown::Release)
        : console(boost::make_shared<GatedConsole>(line)),
          m_window(boost::make_shared<GatedWindow>(console)),
          m_onShutdown(onShutdown) {}

    FB::DOM::WindowPtr getDOMWindow() override { return boost::make_shared<FB::DOM::Window>(m_window); }

    const boost::shared_ptr<GatedConsole> console;

protected:
    void onShutdown() override {
        if (m_onShutdown == OnShutdown::Release) console->release();
        FB::TestBrowserHost::onShutdown();
    }

private:
    FB::JSObjectPtr m_window;
    const OnShutdown m_onShutdown;
};

}  // namespace

class RideDownload : public PluginHarness {
protected:
    ~RideDownload() override { shutDownPlugin(); }  // readers write into the data folder

    std::shared_ptr<RideUnit> serve(const RideImage& image, uint8_t model) {
        const size_t serialOffset = model == DEVICE_ORVEK_1 ? SYSTEM_INFO_ORVEK_SERIAL_NUMBER_OFFSET
                                                            : SYSTEM_INFO_ORVEK_GPS_SERIAL_NUMBER_OFFSET;
        return serve(pagesOf(image), systemInfoHeader(serialOffset, SERIAL));
    }

    std::shared_ptr<RideUnit> serve(std::vector<uint8_t> pages, std::vector<uint8_t> header) {
        auto unit = std::make_shared<RideUnit>(std::move(pages), std::move(header));
        device->setResponder(unit);
        return unit;
    }

    boost::filesystem::path outputFolder() const { return m_dataHome.path() / "Selvantrix"; }

    // The next row's page, optionally with an empty output folder, and the scripted responder back.
    void startOver(bool emptyOutputFolder = false) {
        shutDownPlugin();
        if (emptyOutputFolder) boost::filesystem::remove_all(outputFolder());
        device->setResponder(responder);
        PluginHarness::startOver();
    }

    // The next page on a host whose console holds the reader thread at `line`.
    boost::shared_ptr<GatedHost> startGated(const std::string& line,
                                            GatedHost::OnShutdown onShutdown = GatedHost::OnShutdown::Release) {
        shutDownPlugin();
        auto gated = boost::make_shared<GatedHost>(line, onShutdown);
        host = gated;
        device->setResponder(responder);
        makePlugin();
        return gated;
    }

    // Everything in the output folder, hidden staging files included.
    std::vector<boost::filesystem::path> fitFiles() const {
        std::vector<boost::filesystem::path> files;
        if (!boost::filesystem::is_directory(outputFolder())) return files;
        for (const auto& entry : boost::filesystem::directory_iterator(outputFolder())) files.push_back(entry.path());
        return files;
    }

    std::vector<int32_t> progressValues() {
        std::vector<int32_t> values;
        for (const auto& call : events("onReadProgress")) {
            FB::VariantMap map = call.args.at(1).convert_cast<FB::VariantMap>();
            EXPECT_EQ(map["text"], FB::variant("reading from device"));
            EXPECT_TRUE(map["progress"].is_of_type<int32_t>());
            values.push_back(map["progress"].convert_cast<int32_t>());
        }
        return values;
    }

    // Waits for the end of the download; true when it ended in onReadFinished.
    // On a stopped clock, for a download sent at `sent`: page 0 comes at once; once the run's
    // pause is over, it is acknowledged and reported.
    void takeFirstPage(win32::ScopedManualClock& stopped, double sent) {
        ASSERT_TRUE(
            host->pumpUntil([&] { return stopped.awaitDeadline(sent + QUEUE_POLL_MS, std::chrono::milliseconds(0)); }));
        stopped.advanceTo(sent + QUEUE_POLL_MS);
        ASSERT_TRUE(waitForEvent("onReadProgress"));
    }

    bool finished() {
        EXPECT_TRUE(host->pumpUntil([&] { return !events("onReadFinished").empty() || !events("onError").empty(); }));
        // Whatever else the download would do happens within one more wait of the link.
        pumpFor(RESPONSE_TIMEOUT_MS + QUEUE_POLL_MS);
        return !events("onReadFinished").empty();
    }

    // The request ended with onError 2 and left nothing behind.
    void expectFailedDownload() {
        EXPECT_TRUE(events("onReadFinished").empty());
        ASSERT_EQ(events("onError").size(), 1u);
        EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
        EXPECT_TRUE(fitFiles().empty());
    }

    // The file named by the ride's start, whose bytes are the Base64 text of onReadFinished.
    FitCheckReport expectDeliveredFile(const std::string& name) {
        const std::vector<boost::filesystem::path> files = fitFiles();
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        EXPECT_EQ(files[0].filename().string(), name);
        const FB::VariantMap result = payload("onReadFinished").convert_cast<FB::VariantMap>();
        EXPECT_EQ(result.size(), 1u);
        const std::vector<uint8_t> onDisk = readFileBytes(files[0].string());
        EXPECT_GT(onDisk.size(), 14u);
        const std::string text = result.at("result").convert_cast<std::string>();
        EXPECT_EQ(text.size() % 4, 0u);  // padded with "=", one line
        EXPECT_EQ(fromBase64(text), onDisk);
        if (!testsupport::fitCheckAvailable()) return {};
        FitCheckReport report = runFitCheck(files[0].string());
        EXPECT_TRUE(report.passed()) << report.output;
        return report;
    }

    std::vector<double> heartRates(const FitCheckReport& report) {
        std::vector<double> rates;
        for (size_t i = 0; i < report.count("record"); ++i) {
            const JsonValue& value = report.raw("record", i)["heartRate"];
            if (value.kind() == JsonValue::Kind::Number && value.number() != 0) rates.push_back(value.number());
        }
        return rates;
    }

    TempDir m_dataHome;
    ScopedVariable m_dataHomeVariable{"XDG_DATA_HOME", m_dataHome.path().string()};
};

// Both models: the request from page 0, one acknowledgement per numbered page with the pages still
// to come as progress, the final page after the last numbered one, the end acknowledgement, the
// header request, and the file on disk as the Base64 text of onReadFinished.
TEST_F(RideDownload, AWholeRideArrivesAsTheBase64TextOfItsCheckedFitFile) {
    struct Row {
        const char* name;
        uint8_t model;
        uint16_t pages;
        std::function<std::vector<uint8_t>()> ride;
    };
    const Row rows[] = {
        {"first generation", DEVICE_ORVEK_1, 3, [] { return pagesOf(orvekRide(3)); }},
        {"GPS", DEVICE_ORVEK_GPS, 2, [] { return pagesOf(gpsRide(2)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver(true);
        connect(row.model);
        const size_t serialOffset = row.model == DEVICE_ORVEK_1 ? SYSTEM_INFO_ORVEK_SERIAL_NUMBER_OFFSET
                                                                : SYSTEM_INFO_ORVEK_GPS_SERIAL_NUMBER_OFFSET;
        serve(row.ride(), systemInfoHeader(serialOffset, SERIAL));
        auto atFinish = probe("onReadFinished", [this] {
            return std::string(api->isBusy() ? "busy" : "idle") + (api->hasEncoder() ? " encoder" : "") + ", " +
                   std::to_string(events("onReadProgress").size()) + " progress heard";
        });

        ASSERT_EQ(api->readRideDetail(RIDE, row.pages), 0u);
        EXPECT_TRUE(api->isBusy());
        EXPECT_TRUE(api->hasEncoder());
        ASSERT_TRUE(finished());

        std::vector<std::vector<uint8_t>> expected = {wireOf(buildRideDetailRequest(RIDE, 0))};
        std::vector<int32_t> progress;
        for (uint16_t page = 0; page < row.pages; ++page) {
            expected.push_back(wireOf(buildRideDetailAck(page)));
            progress.push_back(row.pages - page);
        }
        expected.push_back(wireOf(buildRideDetailEndAck()));
        expected.push_back(wireOf(buildSystemInfoRequest()));
        EXPECT_EQ(device->writes(), expected);
        EXPECT_EQ(progressValues(), progress);  // none for the final page
        EXPECT_TRUE(events("onError").empty());

        bool finalLogged = false;
        for (const auto& call : host->consoleCalls()) {
            FB::VariantList parts = call.args.at(0).convert_cast<FB::VariantList>();
            if (parts.size() == 2 && parts[0] == FB::variant("read finished on page")) {
                EXPECT_EQ(parts[1].convert_cast<uint32_t>(), 65535u);
                finalLogged = true;
            }
        }
        EXPECT_TRUE(finalLogged);

        // Released before the handler runs, and every page's progress reached the page first.
        EXPECT_EQ(atFinish->seen(), std::vector<std::string>{"idle, " + std::to_string(row.pages) + " progress heard"});
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());

        const FitCheckReport report = expectDeliveredFile(START_FILE);
        if (!report.passed()) continue;
        EXPECT_EQ(report.raw("fileId", 0)["serialNumber"].number(), SERIAL);  // from the header answer
        EXPECT_EQ(heartRates(report).back(), 177);                            // from the final page
    }
}

TEST_F(RideDownload, AFinalPageBeforeThePageCountIsAFailedRead) {
    connect(DEVICE_ORVEK_1);
    serve(orvekRide(2), DEVICE_ORVEK_1);  // two numbered pages, then the final one
    auto atError = probe("onError", [this] {
        return std::string(api->isBusy() ? "busy" : "idle") + (api->hasEncoder() ? " encoder" : "");
    });
    ASSERT_EQ(api->readRideDetail(RIDE, 3), 0u);
    ASSERT_FALSE(finished());
    expectFailedDownload();
    EXPECT_EQ(progressValues(), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(atError->seen(), std::vector<std::string>{"idle"});  // released before onError
}

TEST_F(RideDownload, ARideOfNoNumberedPagesIsItsFinalPageAlone) {
    connect(DEVICE_ORVEK_GPS);
    GpsImage image(0);
    image.setStart(BCD_START);
    serve(image, DEVICE_ORVEK_GPS);
    ASSERT_EQ(api->readRideDetail(RIDE, 0), 0u);
    ASSERT_TRUE(finished()) << payload("onError").convert_cast<std::string>();
    EXPECT_TRUE(events("onReadProgress").empty());
    expectDeliveredFile(START_FILE);
}

// Silence or damage after an acknowledgement: the resends ask for the ride from the next page
// instead of repeating the acknowledgement; after the resends the restart asks again from page 0,
// and the pages that come again replace those already stored. Waiting for the header, the link
// asks for the header again.
TEST_F(RideDownload, SilenceOrDamageResumesAtTheNextPageAndARestartBeginsAgain) {
    const OrvekImage image = orvekRide(3);
    const auto request = [](uint16_t page) { return wireOf(buildRideDetailRequest(RIDE, page)); };
    const auto ack = [](uint16_t page) { return wireOf(buildRideDetailAck(page)); };
    const auto endAck = wireOf(buildRideDetailEndAck());
    const auto header = wireOf(buildSystemInfoRequest());
    struct Row {
        const char* name;
        std::map<size_t, SimulatedReply> replaced;  // by write number
        std::vector<std::vector<uint8_t>> writes;
        bool restarted;
    };
    const Row rows[] = {
        {"one silence",
         {{2, SimulatedReply::silence()}},
         {request(0), ack(0), ack(1), request(2), ack(2), endAck, header},
         false},
        {"a damaged page",
         {{2, SimulatedReply::answer(damaged(pageAnswer(2, image.page(2))))}},
         {request(0), ack(0), ack(1), request(2), ack(2), endAck, header},
         false},
        {"silence up to the restart",
         {{2, SimulatedReply::silence()}, {3, SimulatedReply::silence()}, {4, SimulatedReply::silence()}},
         {request(0), ack(0), ack(1), request(2), request(2), request(0), ack(0), ack(1), ack(2), endAck, header},
         true},
        {"silence up to the restart while the header is awaited",
         {{5, SimulatedReply::silence()}, {6, SimulatedReply::silence()}, {7, SimulatedReply::silence()}},
         {request(0), ack(0), ack(1), ack(2), endAck, header, header, header, header},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver(true);
        connect(DEVICE_ORVEK_1);
        auto unit = serve(image, DEVICE_ORVEK_1);
        for (const auto& replaced : row.replaced) unit->replaceAnswer(replaced.first, replaced.second);
        ASSERT_EQ(api->readRideDetail(RIDE, 3), 0u);
        ASSERT_TRUE(finished()) << payload("onError").convert_cast<std::string>();
        EXPECT_EQ(device->writes(), row.writes);
        EXPECT_EQ(consoleLines(".......RESTART READING....... "), row.restarted ? 1u : 0u);
        const FitCheckReport report = expectDeliveredFile(START_FILE);
        if (report.passed()) {
            EXPECT_EQ(heartRates(report), (std::vector<double>{121, 122, 177}));
        }
    }
}

// The end acknowledgement awaits no answer and its status is not looked at: when its write
// fails, the header is still asked for and the ride completes.
TEST_F(RideDownload, ALostEndAcknowledgementStillLeadsToTheHeader) {
    auto gated = startGated("read finished on page");
    connect(DEVICE_ORVEK_GPS);
    serve(gpsRide(2), DEVICE_ORVEK_GPS);
    ASSERT_EQ(api->readRideDetail(RIDE, 2), 0u);
    ASSERT_TRUE(gated->console->waitUntilHeld());  // the final page is stored, the end is next
    device->failNext(Call::Write, FT_IO_ERROR);
    gated->console->release();
    ASSERT_TRUE(finished()) << payload("onError").convert_cast<std::string>();
    const auto writes = device->calls(Call::Write);
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[3].status, FT_IO_ERROR);
    EXPECT_EQ(device->writes().back(), wireOf(buildSystemInfoRequest()));
    expectDeliveredFile(START_FILE);
}

// Page numbers that lie outside the encoder's pages are never stored; they end the download.
TEST_F(RideDownload, PagesOutsideTheEncoderEndTheDownloadWithAFailedRead) {
    const std::vector<uint8_t> page(RIDE_BLOCK_SIZE, 0x00);
    struct Row {
        const char* name;
        uint8_t model;
        uint16_t pagesAsked;
        uint16_t pagesServed;
        uint16_t secondPageNumber;  // the number the answer to the first acknowledgement carries
        std::vector<int32_t> progress;
    };
    const Row rows[] = {
        {"GPS: a page past its last one", DEVICE_ORVEK_GPS, 2, 2, 3, {2}},
        {"GPS: the final page past its last one", DEVICE_ORVEK_GPS, 2, 3, 1, {2, 1, 0}},
        {"first generation: a page past its last one", DEVICE_ORVEK_1, 2, 2, 4, {2}},
        {"a negative index", DEVICE_ORVEK_GPS, 2, 2, 0x8000, {2}},
        {"the largest numbered page", DEVICE_ORVEK_1, 2, 2, 0xFFFE, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        connect(row.model);
        auto unit =
            serve(row.model == DEVICE_ORVEK_1 ? pagesOf(orvekRide(row.pagesServed)) : pagesOf(gpsRide(row.pagesServed)),
                  systemInfoHeader(0, SERIAL));
        if (row.secondPageNumber != 1)
            unit->replaceAnswer(1, SimulatedReply::answer(pageAnswer(row.secondPageNumber, page.data())));
        ASSERT_EQ(api->readRideDetail(RIDE, row.pagesAsked), 0u);
        ASSERT_FALSE(finished());
        expectFailedDownload();
        EXPECT_EQ(progressValues(), row.progress);
    }
}

// A download that ends for its pages says why in one console line: which of the pages it expected
// never came (and where the final page landed, when before the page count), or which page lay past
// the room.
TEST_F(RideDownload, ADownloadThatEndsForItsPagesSaysWhy) {
    const GpsImage gps = gpsRide(3);
    const std::vector<uint8_t> page(RIDE_BLOCK_SIZE, 0x00);
    const auto numbered = [&](uint16_t number) { return SimulatedReply::answer(pageAnswer(number, page.data())); };
    const SimulatedReply finalPage = numbered(LAST_PAGE_NUMBER);
    struct Row {
        const char* name;
        uint8_t model;
        uint16_t pagesAsked;
        std::vector<uint8_t> ride;
        std::map<size_t, SimulatedReply> replaced;  // by write number
        const char* reason;
    };
    const Row rows[] = {
        {"pages asked past the ride's",
         DEVICE_ORVEK_GPS,
         4,
         pagesOf(gpsRide(2)),
         {},
         "pages 0 to 4 expected, pages 3 to 4 missing, the final page came as page 2"},
        {"a page skipped",
         DEVICE_ORVEK_GPS,
         3,
         pagesOf(gps),
         {{1, numbered(2)}},
         "pages 0 to 3 expected, page 1 missing"},
        {"pages skipped again and again",
         DEVICE_ORVEK_GPS,
         12,
         pagesOf(gps),
         {{1, numbered(2)}, {2, numbered(4)}, {3, numbered(6)}, {4, numbered(8)}, {5, numbered(10)}, {6, finalPage}},
         "pages 0 to 12 expected, pages 1, 3, 5, 7 and more missing, the final page came as page 11"},
        {"the final page early, none missing",
         DEVICE_ORVEK_GPS,
         2,
         pagesOf(gps),
         {{3, numbered(0)}, {4, finalPage}},
         "pages 0 to 2 expected, the final page came as page 1"},
        {"a numbered page past the room",
         DEVICE_ORVEK_1,
         2,
         pagesOf(orvekRide(2)),
         {{1, numbered(4)}},
         "page 4 lies past the room, pages 0 to 3"},
        {"the final page past the room",
         DEVICE_ORVEK_GPS,
         2,
         pagesOf(gps),
         {},
         "page 3 lies past the room, pages 0 to 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        connect(row.model);
        auto unit = serve(row.ride, systemInfoHeader(0, SERIAL));
        for (const auto& replaced : row.replaced) unit->replaceAnswer(replaced.first, replaced.second);
        ASSERT_EQ(api->readRideDetail(RIDE, row.pagesAsked), 0u);
        ASSERT_FALSE(finished());
        expectFailedDownload();
        std::vector<std::string> reasons;
        for (const auto& call : host->consoleCalls()) {
            const FB::VariantList parts = call.args.at(0).convert_cast<FB::VariantList>();
            if (!parts.empty() && parts[0] == FB::variant("Ride incomplete, no FIT file written: "))
                reasons.push_back(parts.size() == 2 ? parts[1].convert_cast<std::string>()
                                                    : "parts: " + std::to_string(parts.size()));
        }
        EXPECT_EQ(reasons, std::vector<std::string>{row.reason});
    }
}

// The first generation's encoder holds one page more than the GPS one: a final page after a page
// numbered with the page count still fits, and the ride is complete.
TEST_F(RideDownload, TheFirstGenerationTakesAFinalPageAfterTheCountedPages) {
    connect(DEVICE_ORVEK_1);
    serve(orvekRide(3), DEVICE_ORVEK_1);  // pages 0 to 2 numbered
    ASSERT_EQ(api->readRideDetail(RIDE, 2), 0u);
    ASSERT_TRUE(finished()) << payload("onError").convert_cast<std::string>();
    EXPECT_EQ(progressValues(), (std::vector<int32_t>{2, 1, 0}));
    expectDeliveredFile(START_FILE);
}

// Answers too short for what is copied from them, and a file that cannot be written.
TEST_F(RideDownload, ShortAnswersAndAnUnwritableFileEndTheDownloadWithAFailedRead) {
    const GpsImage image = gpsRide(2);
    struct Row {
        const char* name;
        size_t write;  // whose answer is replaced
        std::vector<uint8_t> answer;
        bool blockFolder;
    };
    const Row rows[] = {
        {"a numbered page one byte short", 1, pageAnswer(1, image.page(1), RIDE_BLOCK_SIZE - 1), false},
        {"a page answer with no page number", 1, answerWire(answerContent({0x01}, CMD_GET_RIDE_DETAIL)), false},
        {"the final page one byte short", 2, pageAnswer(LAST_PAGE_NUMBER, image.page(2), RIDE_BLOCK_SIZE - 1), false},
        {"a header one byte short", 4, headerAnswer(std::vector<uint8_t>(SYSTEM_INFO_HEADER_SIZE - 1, 0x01)), false},
        {"an empty header", 4, headerAnswer({}), false},
        {"no folder for the file", 0, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        boost::filesystem::remove_all(outputFolder());
        if (row.blockFolder) std::ofstream(outputFolder().string()) << "in the way";
        connect(DEVICE_ORVEK_GPS);
        auto unit = serve(image, DEVICE_ORVEK_GPS);
        if (!row.answer.empty()) unit->replaceAnswer(row.write, SimulatedReply::answer(row.answer));
        ASSERT_EQ(api->readRideDetail(RIDE, 2), 0u);
        ASSERT_FALSE(finished());
        EXPECT_TRUE(events("onReadFinished").empty());
        ASSERT_EQ(events("onError").size(), 1u);
        EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
        if (!row.blockFolder) {
            EXPECT_TRUE(fitFiles().empty());
        }
        boost::filesystem::remove_all(outputFolder());
    }
}

// The model of the last connect answer chooses the encoder, GPS when no answer came yet. The two
// read the same start bytes differently (plain or packed BCD), and the file name shows which read.
// The model of the latest connect chooses the encoder. A connect forgets the unit before it: while
// its identification is unanswered no model is known, and a download ends with a failed read and
// writes no file rather than read the ride with another model's layouts.
TEST_F(RideDownload, TheLastConnectAnswerChoosesTheEncoder) {
    struct Row {
        const char* name;
        std::vector<uint8_t> models;  // connect answers, in order
        bool lastConnectSilent;       // then a connect whose identification meets silence
        const char* file;             // none: the download fails
    };
    const Row rows[] = {
        {"no connect answer", {}, true, nullptr},
        {"first generation", {0x12}, false, "20-3-20_9-7-5.fit"},
        {"GPS", {0x13}, false, "14-3-14_9-7-5.fit"},
        {"another model byte", {0x14}, false, "14-3-14_9-7-5.fit"},
        {"first generation, then GPS", {0x12, 0x13}, false, "14-3-14_9-7-5.fit"},
        {"GPS, then first generation", {0x13, 0x12}, false, "20-3-20_9-7-5.fit"},
        {"GPS, then an unanswered connect", {0x13}, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        device->setResponder(responder);
        boost::filesystem::remove_all(outputFolder());
        for (uint8_t model : row.models) connect(model);  // each connect closes the port and opens it again
        if (row.lastConnectSilent) {
            const size_t errors = events("onError").size();
            ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);  // silence: the port stays open
            ASSERT_TRUE(waitForEvent("onError", errors + 1));
            ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
        }
        // A GPS ride: the first generation reads no samples from it but still writes its file.
        auto unit = serve(gpsRide(1), DEVICE_ORVEK_GPS);
        const size_t errorsBefore = events("onError").size();
        ASSERT_EQ(api->readRideDetail(RIDE, 1), 0u);
        ASSERT_TRUE(host->pumpUntil(
            [&] { return !events("onReadFinished").empty() || events("onError").size() > errorsBefore; }));
        const std::vector<boost::filesystem::path> files = fitFiles();
        if (!row.file) {
            EXPECT_EQ(payload("onError", errorsBefore), FB::variant(int16_t(ERROR_READ_FAILED)));
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(unit->writes(), 0u);
            continue;
        }
        ASSERT_EQ(events("onError").size(), errorsBefore);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string(), row.file);
    }
}

TEST_F(RideDownload, OtherRequestsAreRefusedWhileARideDownloads) {
    connect(DEVICE_ORVEK_GPS);
    auto unit = serve(gpsRide(2), DEVICE_ORVEK_GPS);
    ASSERT_EQ(api->readRideDetail(RIDE, 2), 0u);
    EXPECT_EQ(api->readRideDetail(9, 9), RESULT_BUSY);
    EXPECT_EQ(api->getFirmwareVersion(), RESULT_BUSY);
    EXPECT_EQ(api->connectDevice(TEST_SERIAL), RESULT_BUSY);
    ASSERT_TRUE(waitForEvent("onReadProgress"));
    // The refused call changed nothing: the progress still counts down from this ride's 2 pages.
    EXPECT_EQ(payload("onReadProgress").convert_cast<FB::VariantMap>()["progress"], FB::variant(int32_t(2)));
    EXPECT_EQ(api->readRideSummary(), RESULT_BUSY);
    ASSERT_TRUE(finished());
    // The refused calls sent nothing: ride 5 from page 0, two acknowledgements, end, header.
    EXPECT_EQ(device->writes().size(), 5u);
    EXPECT_EQ(device->writes().front(), wireOf(buildRideDetailRequest(RIDE, 0)));
    expectDeliveredFile(START_FILE);
}

// Cancelling, closing the device and the page going away while pages are read: the request ends
// quietly, the encoder goes, nothing more is written, and the page gets no event.
TEST_F(RideDownload, ADownloadEndedByThePageEndsQuietly) {
    struct Row {
        const char* name;
        std::function<void()> end;
        bool portOpen;
    };
    const Row rows[] = {
        {"cancelReading", [this] { api->cancelReading(); }, true},
        {"closeDevice", [this] { EXPECT_EQ(api->closeDevice(), 0u); }, false},
        {"shutdown", [this] { shutDownPlugin(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        connect(DEVICE_ORVEK_GPS);
        const GpsImage image = gpsRide(3);
        auto unit = serve(image, DEVICE_ORVEK_GPS);
        // Page 1 comes late: the page ends the download while the link waits for it. The clock
        // stands still until the link has stopped, so the late page cannot come first however
        // slowly this thread runs.
        unit->replaceAnswer(1, SimulatedReply::answer(pageAnswer(1, image.page(1)), 2000));
        std::optional<win32::ScopedManualClock> stopped(std::in_place);
        const double sent = win32::clockNowMs();
        ASSERT_EQ(api->readRideDetail(RIDE, 3), 0u);
        ASSERT_NO_FATAL_FAILURE(takeFirstPage(*stopped, sent));
        // The clock runs on once the link has flushed the device, so that a shutdown's join ends.
        std::thread release([&] {
            EXPECT_TRUE(holdsWithinHangGuard([&] { return !device->calls(Call::StopInTask).empty(); }))
                << "the link never flushed the device";
            stopped.reset();
        });
        row.end();
        release.join();
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
        const size_t writes = device->calls(Call::Write).size();
        pumpFor(3 * RESPONSE_TIMEOUT_MS);
        EXPECT_EQ(device->calls(Call::Write).size(), writes);
        EXPECT_EQ(writes, 2u);  // the request and the first acknowledgement
        EXPECT_EQ(events("onReadProgress").size(), 1u);
        EXPECT_TRUE(events("onReadFinished").empty());
        EXPECT_TRUE(events("onError").empty());
        EXPECT_EQ(device->isOpen(), row.portOpen);
        EXPECT_TRUE(fitFiles().empty());
    }
}

// A cancel while the page step runs on the reader thread must neither free the encoder under it
// nor let the step finish the cancelled download; the sanitizers watch the encoder.
TEST_F(RideDownload, ACancelRacingThePageStepsLeavesNoDownloadBehind) {
    connect(DEVICE_ORVEK_GPS);
    const GpsImage image = gpsRide(6);
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        device->clearCalls();
        serve(image, DEVICE_ORVEK_GPS);
        const size_t progressBefore = events("onReadProgress").size();
        ASSERT_EQ(api->readRideDetail(RIDE, 6), 0u);
        // Cancel as the answers are handled, at a different page each time.
        ASSERT_TRUE(waitForEvent("onReadProgress", progressBefore + 1 + attempt / 2));
        if (attempt % 2) pumpFor(QUEUE_POLL_MS / 2);
        api->cancelReading();
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
        pumpFor(RESPONSE_TIMEOUT_MS + QUEUE_POLL_MS);
        EXPECT_TRUE(events("onReadFinished").empty());
        EXPECT_TRUE(events("onError").empty());
        EXPECT_FALSE(api->isBusy());
        // The unit may have sent one more page before the cancel; the next request clears the line.
        api->cancelReading();
    }
    EXPECT_TRUE(fitFiles().empty());
}

// A page step of a cancelled download that is still under way when the page starts the next
// download must not store its page in the new download's encoder: the new file is made of the
// new ride alone.
TEST_F(RideDownload, AStepOfACancelledDownloadLeavesTheNextDownloadAlone) {
    auto gated = startGated("proccessRideDetail");
    connect(DEVICE_ORVEK_GPS);

    serve(gpsRide(1), DEVICE_ORVEK_GPS);  // starts 14 March 2014
    ASSERT_EQ(api->readRideDetail(RIDE, 1), 0u);
    ASSERT_TRUE(gated->console->waitUntilHeld());  // its first page is in the step's hands
    api->cancelReading();

    const GpsImage next = gpsRide(1, {0x01, 0x02, 0x03, 0x04, 0x05, 0x16});  // 4 May 2016, 03:02:01
    auto unit = serve(next, DEVICE_ORVEK_GPS);
    // The final page comes late, so the held step goes on while the new download waits for it.
    // The clock stands still until the held step is over: the final page cannot come first
    // however slowly that step runs.
    unit->replaceAnswer(1, SimulatedReply::answer(pageAnswer(LAST_PAGE_NUMBER, next.page(1)), 1000));
    std::optional<win32::ScopedManualClock> stopped(std::in_place);
    const double sent = win32::clockNowMs();
    ASSERT_EQ(api->readRideDetail(RIDE + 1, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(takeFirstPage(*stopped, sent));
    gated->console->release();
    // The held step is over once the one run left is the one that waits for the final page.
    ASSERT_TRUE(stopped->awaitDeadline(sent + QUEUE_POLL_MS + RESPONSE_TIMEOUT_MS));
    ASSERT_TRUE(waitForReaderRuns(1));
    stopped.reset();

    ASSERT_TRUE(finished()) << payload("onError").convert_cast<std::string>();
    EXPECT_EQ(events("onReadProgress").size(), 1u);  // the cancelled step reported nothing
    const std::vector<boost::filesystem::path> files = fitFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "4-5-16_3-2-1.fit");
}

// The reader of page 0 is held just after it has written the page's acknowledgement, until the
// ride's final report has been committed and delivered: that write's progress belongs to a request
// that has ended, and the page never hears it, after onReadFinished or after a newer page call.
TEST_F(RideDownload, ProgressHeldPastTheFinalReportIsNeverHeard) {
    struct Row {
        const char* name;
        std::function<void()> then;  // what the page does once onReadFinished is in
    };
    const Row rows[] = {
        {"nothing more", [] {}},
        {"a newer page call",
         [this] {
             EXPECT_NE(api->connectDevice("NOSUCHUNIT"), 0u);  // the flag is taken, nothing is sent
             EXPECT_TRUE(api->isBusy());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto gated = startGated("write: FT_OK, bytesWritten = ");
        boost::filesystem::remove_all(outputFolder());
        connect(DEVICE_ORVEK_GPS);
        serve(gpsRide(1), DEVICE_ORVEK_GPS);  // page 0, then the final page

        ASSERT_EQ(api->readRideDetail(RIDE, 1), 0u);
        ASSERT_TRUE(gated->console->waitUntilHeld());  // the first write of a reader: page 0's acknowledgement
        ASSERT_TRUE(waitForEvent("onReadFinished"));
        row.then();
        gated->console->release();
        ASSERT_TRUE(waitForReaderRuns(0));
        host->pump();

        EXPECT_TRUE(events("onReadProgress").empty());
        EXPECT_EQ(events("onReadFinished").size(), 1u);
        EXPECT_TRUE(events("onError").empty());
        expectDeliveredFile(START_FILE);
    }
}

// A cancel, a close or the page going away while the FIT file is written, cut at each console line
// of the writing: the ride's file never takes its name (an earlier file of that name stays as it
// was, byte for byte), its staging file goes, and the page hears nothing. Once the file has taken
// its name ("file written to"), the end comes after the download's final report and only drops
// its event.
TEST_F(RideDownload, AnEndWhileTheFileIsWrittenLeavesNoFileOfTheRide) {
    struct Cut {
        uint8_t model;
        const char* line;
        bool written;
    };
    const Cut cuts[] = {
        {DEVICE_ORVEK_GPS, "low integrity level path found at ", false},
        {DEVICE_ORVEK_GPS, "intervalCount = ", false},
        {DEVICE_ORVEK_GPS, "getDeviceSettingsMessage utcOffset:", false},
        {DEVICE_ORVEK_GPS, "file written to ", true},
        {DEVICE_ORVEK_1, "low integrity level path found at ", false},
        {DEVICE_ORVEK_1, "total ride time", false},
        {DEVICE_ORVEK_1, "ride time", false},
        {DEVICE_ORVEK_1, "intervalCount = ", false},
        {DEVICE_ORVEK_1, "interval totaltime = ", false},
        {DEVICE_ORVEK_1, "interval distance = ", false},
        {DEVICE_ORVEK_1, "file written to ", true},
    };
    struct End {
        const char* name;
        std::function<void()> run;
    };
    const End ends[] = {
        {"cancelReading", [this] { api->cancelReading(); }},
        {"closeDevice", [this] { EXPECT_EQ(api->closeDevice(), 0u); }},
        {"shutdown", [this] { shutDownPlugin(); }},
    };
    const std::string earlier = "the file of an earlier download of this ride";
    bool withEarlier = true;
    for (const Cut& cut : cuts) {
        for (const End& end : ends) {
            withEarlier = !withEarlier;  // every other row replaces an earlier file
            SCOPED_TRACE(std::string(cut.model == DEVICE_ORVEK_1 ? "first generation" : "GPS") + ", at \"" + cut.line +
                         "\", " + end.name + (withEarlier ? ", over an earlier file" : ""));
            auto gated = startGated(cut.line, GatedHost::OnShutdown::Hold);
            boost::filesystem::remove_all(outputFolder());
            if (withEarlier) {
                boost::filesystem::create_directories(outputFolder());
                std::ofstream((outputFolder() / START_FILE).string()) << earlier;
            }
            connect(cut.model);
            const uint16_t pages = cut.model == DEVICE_ORVEK_1 ? 3 : 1;
            if (cut.model == DEVICE_ORVEK_1)
                serve(orvekRide(pages), cut.model);
            else
                serve(gpsRide(pages), cut.model);
            {
                // The download's pauses pass at once. The main thread stands still until the end:
                // a final report committed by then is still on its way to the page.
                win32::ScopedManualClock stopped;
                ASSERT_EQ(api->readRideDetail(RIDE, pages), 0u);
                ASSERT_TRUE(stopped.runUntil([&] { return gated->console->held(); }));
            }
            // Every end flushes the device before it lets the request go: the held step goes on
            // from there. Another thread lets it go, as a shutdown waits for the step to end.
            const size_t flushes = device->calls(Call::StopInTask).size();
            std::thread release([&] {
                EXPECT_TRUE(device->waitForCalls(Call::StopInTask, flushes + 1, 600000));
                gated->console->release();
            });
            end.run();
            release.join();
            ASSERT_TRUE(waitForReaderRuns(0));

            EXPECT_TRUE(events("onReadFinished").empty());
            EXPECT_TRUE(events("onError").empty());
            const std::vector<boost::filesystem::path> files = fitFiles();
            std::string listing;
            for (const auto& file : files) listing += file.filename().string() + " ";
            if (!cut.written && !withEarlier) {
                EXPECT_TRUE(files.empty()) << listing;
                continue;
            }
            ASSERT_EQ(files.size(), 1u) << listing;
            EXPECT_EQ(files[0].filename().string(), START_FILE);
            const std::vector<uint8_t> bytes = readFileBytes(files[0].string());
            if (!cut.written) {
                EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == earlier) << "the earlier file was replaced";
            } else if (testsupport::fitCheckAvailable()) {
                const FitCheckReport report = runFitCheck(files[0].string());
                EXPECT_TRUE(report.passed()) << report.output;
            }
        }
    }
}
