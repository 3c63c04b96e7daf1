// The system's own plugin object, link and ride encoders talking to simulated units at the serial
// line's pace, on the fast clock: what a page does, from connecting to a downloaded FIT file, and
// how the link rides out the faults a unit is told to make.

#include "platform/firebreath/ptr_cast.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "plugin/KestovanOrvekPlugin.h"
#include "plugin/KestovanOrvekPluginAPI.h"

#include "simulator/DefaultRides.h"
#include "simulator/SimulatedUnits.h"

#include "platform/ftd2xx/UsbDevices.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CrtTime.h"
#include "tests/fitconv/support/Base64Text.h"
#include "tests/fitconv/support/FitTime.h"
#include "tests/platform/fit/support/FitCheck.h"
#include "tests/platform/fit/support/FitWalker.h"
#include "tests/platform/fit/support/ScopedVariable.h"
#include "tests/platform/fit/support/TempDir.h"
#include "tests/plugin/PageOnStoppedClock.h"

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace simulator;
using testsupport::FitCheckReport;

// A page's plugin object on the test host, with listeners for the events a download fires.
class SystemDownload : public ::testing::Test {
protected:
    SystemDownload() {
        ftd2xx::setUsbDevicesEnabled(false);
        plugin->SetHost(host);
        api = FB::ptr_cast<KestovanOrvekPluginAPI>(plugin->getRootJSAPI());
        for (const char* name : {"onDeviceConnected", "onReadFinished", "onReadProgress", "onError"}) {
            listeners[name] = boost::make_shared<FB::TestEventListener>(host.get());
            api->registerEventMethod(std::string("on") + name, listeners[name]);
        }
    }

    ~SystemDownload() override {
        // As a browser does when the page goes: the host first, so that no reader waits on it,
        // and all before the data folder goes.
        host->shutdown();
        plugin->shutdown();
        api.reset();
        plugin.reset();
        ftd2xx::setUsbDevicesEnabled(true);
    }

    std::vector<FB::ConsoleCall> events(const std::string& name) { return listeners[name]->calls(); }

    FB::variant payload(const std::string& name, size_t n = 0) {
        const std::vector<FB::ConsoleCall> calls = events(name);
        return n < calls.size() && calls[n].args.size() == 2 ? calls[n].args[1] : FB::variant();
    }

    bool waitForEvent(const std::string& name, size_t count = 1) {
        return host->pumpUntil([&] { return events(name).size() >= count; });
    }

    static UnitDescription unitOf(HeadUnitModel model, const std::string& serial, FaultPlan faults = FaultPlan()) {
        UnitDescription unit;
        unit.model = model;
        unit.serialNumber = serial;
        unit.faults = std::move(faults);
        return unit;
    }

    // The first connect of the object's life waits only 3 s for the unit's answer: it runs on the
    // stopped clock.
    void connectTo(const std::string& serial) {
        const size_t connects = events("onDeviceConnected").size() + 1;
        ASSERT_TRUE(runOnStoppedClock(
            *host, [&] { ASSERT_EQ(0u, api->connectDevice(serial)); },
            [&] { return events("onDeviceConnected").size() >= connects && !api->isBusy(); }));
    }

    // readRideSummary's list, one map per ride.
    FB::VariantList rideList() {
        const size_t before = events("onReadFinished").size();
        EXPECT_EQ(0u, api->readRideSummary());
        EXPECT_TRUE(waitForEvent("onReadFinished", before + 1));
        EXPECT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
        return payload("onReadFinished", before)
            .convert_cast<FB::VariantMap>()
            .at("result")
            .convert_cast<FB::VariantList>();
    }

    // The Base64 text of the ride's FIT file, or empty when the download ended otherwise.
    std::string download(uint16_t ride, uint16_t pages) {
        const size_t finished = events("onReadFinished").size();
        const size_t errors = events("onError").size();
        EXPECT_EQ(0u, api->readRideDetail(ride, pages));
        EXPECT_TRUE(host->pumpUntil(
            [&] { return events("onReadFinished").size() > finished || events("onError").size() > errors; }));
        EXPECT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
        if (events("onReadFinished").size() == finished) return std::string();
        return payload("onReadFinished", finished)
            .convert_cast<FB::VariantMap>()
            .at("result")
            .convert_cast<std::string>();
    }

    boost::filesystem::path outputFolder() const { return m_dataHome.path() / "Selvantrix"; }

    // Clock milliseconds per real millisecond: the link's 3 s waits take 150 ms.
    win32::ScopedClockRate m_clock{20.0};
    testsupport::TempDir m_dataHome;
    testsupport::ScopedVariable m_dataHomeVariable{"XDG_DATA_HOME", m_dataHome.path().string()};
    win32::ScopedFixedTime m_now{testsupport::unixSeconds(2025, 1, 15)};
    boost::shared_ptr<FB::TestBrowserHost> host = boost::make_shared<FB::TestBrowserHost>();
    KestovanOrvekPluginPtr plugin = boost::make_shared<KestovanOrvekPlugin>();
    boost::shared_ptr<KestovanOrvekPluginAPI> api;
    std::map<std::string, boost::shared_ptr<FB::TestEventListener>> listeners;
};

class SystemDownloadOfModel : public SystemDownload, public ::testing::WithParamInterface<HeadUnitModel> {};

TEST_P(SystemDownloadOfModel, EveryListedRideBecomesACheckedFitFile) {
    SimulatedUnitRegistration unit(unitOf(GetParam(), "SIMSYS01"));
    connectTo("SIMSYS01");
    const std::vector<RideDescription> described = defaultRides(GetParam());

    const FB::VariantList rides = rideList();
    ASSERT_EQ(described.size(), rides.size());
    for (uint16_t i = 0; i < rides.size(); ++i) {
        SCOPED_TRACE("ride " + std::to_string(i));
        const uint16_t pages = rides[i].convert_cast<FB::VariantMap>().at("detailDataBlocks").convert_cast<uint16_t>();
        const size_t progressBefore = events("onReadProgress").size();
        const std::vector<uint8_t> fit = testsupport::fromBase64(download(i, pages));
        ASSERT_FALSE(fit.empty());
        EXPECT_EQ(progressBefore + pages, events("onReadProgress").size()) << "one progress event a numbered page";

        const RideDescription& ride = described[i];
        const std::string name = std::to_string(ride.start.day) + "-" + std::to_string(ride.start.month) + "-" +
                                 std::to_string(ride.start.year % 100) + "_" + std::to_string(ride.start.hour) + "-" +
                                 std::to_string(ride.start.minute) + "-" + std::to_string(ride.start.second) + ".fit";
        const boost::filesystem::path file = outputFolder() / name;
        EXPECT_EQ(fit, testsupport::readFileBytes(file.string()));
        if (!testsupport::fitCheckAvailable()) continue;
        const FitCheckReport report = testsupport::runFitCheck(file.string());
        EXPECT_TRUE(report.passed()) << report.output;
        EXPECT_EQ(ride.samples.size(), report.count("record"));
        EXPECT_EQ(ride.intervalStarts.size() + 1, report.count("lap"));
        EXPECT_EQ(unit.headUnit().settings().serialNumber, report.raw("fileId", 0)["serialNumber"].number());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SystemDownloadOfModel,
                         ::testing::Values(HeadUnitModel::OrvekGps, HeadUnitModel::Orvek1),
                         [](const ::testing::TestParamInfo<HeadUnitModel>& info) {
                             return info.param == HeadUnitModel::OrvekGps ? std::string("Gps") : std::string("Orvek1");
                         });

TEST_F(SystemDownload, LostPagesAndDamagedAnswersLeaveTheFileAsAFaultlessUnitGivesIt) {
    SimulatedUnitRegistration clean(unitOf(HeadUnitModel::OrvekGps, "CLEAN-7"));
    connectTo("CLEAN-7");
    const uint16_t pages = clean.headUnit().rides()[2].pageCount;
    ASSERT_GE(pages, 4u);
    const std::string expected = download(2, pages);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(0u, api->closeDevice());

    // The same unit serial number (7) as the clean unit, so the files may be equal byte for byte.
    // Request 1 connects, 2 asks for the ride, 3 on acknowledge pages.
    FaultPlan faults;
    faults.droppedPages = {PageDrop{1, 1}, PageDrop{pages, 1}};
    faults.damaged = {RequestRange{5, 2}};
    SimulatedUnitRegistration faulty(unitOf(HeadUnitModel::OrvekGps, "FAULTY-7", faults));
    connectTo("FAULTY-7");
    EXPECT_EQ(expected, download(2, pages));
    EXPECT_TRUE(events("onError").empty());
    EXPECT_GE(faulty.headUnit().requestCount(), clean.headUnit().requestCount() + 4) << "a resend for each fault";
}

// A download gets one restart in all, not one for every page: a page still lost after the restart
// ends the download with a failed read instead of starting the ride over and over; a loss that
// the restart cures still completes the ride. Three losses in a row outlast the two resends.
TEST_F(SystemDownload, APageLostBeyondTheRestartEndsTheDownloadWithReadFailed) {
    struct Row {
        const char* name;
        int page;  // -1: the final page
        uint32_t times;
        bool completes;
    };
    const Row rows[] = {
        {"a middle page lost up to the restart", 1, 3, true},
        {"a middle page never delivered", 1, 1000, false},
        {"the final page never delivered", -1, 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const uint16_t pages =
            SimulatedUnitRegistration(unitOf(HeadUnitModel::OrvekGps, "PAGES")).headUnit().rides()[2].pageCount;
        ASSERT_GE(pages, 2u);
        FaultPlan faults;
        faults.droppedPages = {PageDrop{row.page < 0 ? pages : static_cast<uint16_t>(row.page), row.times}};
        const std::string serial = "LOSSY-" + std::to_string(&row - rows);
        SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, serial, faults));
        connectTo(serial);
        host->clearConsole();
        const size_t errors = events("onError").size();
        EXPECT_EQ(row.completes, !download(2, pages).empty());
        EXPECT_EQ(row.completes ? errors : errors + 1, events("onError").size());
        if (!row.completes) {
            EXPECT_EQ(FB::variant(int16_t(2)), payload("onError", errors));
        }
        size_t restarts = 0;
        for (const FB::ConsoleCall& call : host->consoleCalls())
            if (call.args.at(0).convert_cast<FB::VariantList>().at(0) == FB::variant(".......RESTART READING....... "))
                ++restarts;
        EXPECT_EQ(1u, restarts);
        ASSERT_EQ(0u, api->closeDevice());
    }
}

TEST_F(SystemDownload, AUnitThatFallsSilentEndsTheRequestWithReadFailed) {
    FaultPlan faults;
    faults.silent = {RequestRange{2, 0}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::Orvek1, "SIMQUIET", faults));
    connectTo("SIMQUIET");
    ASSERT_EQ(0u, api->getFreeSpace());
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(2, payload("onError").convert_cast<int>());
    EXPECT_EQ(5u, unit.headUnit().requestCount()) << "the connect, three writes and the restart";
}

TEST_F(SystemDownload, ATrickledRideListIsReadWhole) {
    FaultPlan faults;
    faults.rideListTrickle = Trickle{5, 300.0};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMTRICKLE", faults));
    connectTo("SIMTRICKLE");
    // The pieces come closer together than the link's pause, so it waits for the whole list.
    EXPECT_EQ(DEFAULT_RIDE_COUNT, rideList().size());
}

}  // namespace
