// The page methods that deal with the port itself: the device list, connect with its open and
// configuration sequence, the connect report, close, cancel and hard reset.
#include "tests/plugin/PluginHarness.h"

#include "platform/firebreath/script_error.h"

#include "platform/ftd2xx/ftd2xx.h"
#include "tests/device/VariantPrint.h"

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

const char* const OTHER_SERIAL = "HU000002";

std::vector<Call> callKinds(const std::vector<ftd2xx::CallRecord>& records) {
    std::vector<Call> kinds;
    for (const auto& record : records) kinds.push_back(record.call);
    return kinds;
}

}  // namespace

class DevicePort : public PluginHarness {
protected:
    std::string state() {
        return std::string(api->isBusy() ? "busy" : "idle") + (plugin->connected() ? " connected" : "") + " model " +
               std::to_string(plugin->deviceModel());
    }
};

TEST_F(DevicePort, NoDevicePluggedInIsTheNumberZeroNotAnEmptyList) {
    ftd2xx::SimulatedDeviceRegistry::clear();
    EXPECT_EQ(api->getDevicesCount(), 0u);
    EXPECT_EQ(api->getDeviceList(), 0u);
    EXPECT_TRUE(events("onDeviceList").empty());  // the page's handler runs after the call
    ASSERT_TRUE(waitForEvent("onDeviceList"));
    const auto calls = events("onDeviceList");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0], FB::variant("onDeviceList"));
    FB::VariantMap expected;
    expected["result"] = int32_t(0);
    EXPECT_EQ(calls[0].args[1], FB::variant(expected));
}

// Every record in the driver's order, each a map of seven typed values. A device that someone
// else holds open is listed with its handle, which the list closes; this object's own port stays.
TEST_F(DevicePort, DevicesAreListedInTheDriversOrderAndHandlesOfOthersAreClosed) {
    auto other =
        std::make_shared<ftd2xx::SimulatedDevice>(OTHER_SERIAL, "Second head unit", FT_DEVICE_232R, 0x04036015);
    ftd2xx::SimulatedDeviceRegistry::add(other);
    FT_HANDLE othersHandle = nullptr;
    ASSERT_EQ(FT_OpenEx(const_cast<char*>(OTHER_SERIAL), FT_OPEN_BY_SERIAL_NUMBER, &othersHandle), FT_OK);
    connect();

    EXPECT_EQ(api->getDevicesCount(), 2u);
    EXPECT_EQ(api->getDeviceList(), 0u);
    ASSERT_TRUE(waitForEvent("onDeviceList"));
    const FB::VariantMap payload = this->payload("onDeviceList").convert_cast<FB::VariantMap>();
    ASSERT_EQ(payload.size(), 1u);
    const FB::VariantList list = payload.at("result").convert_cast<FB::VariantList>();
    ASSERT_EQ(list.size(), 2u);

    const std::shared_ptr<ftd2xx::SimulatedDevice> order[] = {device, other};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ftd2xx::DeviceInfo info = order[i]->info();
        const FB::VariantMap map = list[i].convert_cast<FB::VariantMap>();
        FB::VariantMap expected;
        expected["Flags"] = uint32_t(FT_FLAGS_OPENED);
        expected["Type"] = info.type;
        expected["ID"] = info.id;
        expected["LocId"] = info.locId;
        expected["SerialNumber"] = info.serialNumber;
        expected["Description"] = info.description;
        expected["ftHandle"] = true;
        EXPECT_EQ(FB::variant(map), FB::variant(expected));
    }
    // The other holder lost its port; ours still answers.
    EXPECT_FALSE(other->isOpen());
    EXPECT_EQ(FT_Close(othersHandle), FT_INVALID_HANDLE);
    EXPECT_TRUE(device->isOpen());
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));

    // A device nobody holds is listed without a handle and without the opened flag.
    ASSERT_EQ(api->closeDevice(), 0u);
    ASSERT_EQ(api->getDeviceList(), 0u);
    ASSERT_TRUE(waitForEvent("onDeviceList", 2));
    const FB::VariantMap first = this->payload("onDeviceList", 1)
                                     .convert_cast<FB::VariantMap>()["result"]
                                     .convert_cast<FB::VariantList>()
                                     .at(0)
                                     .convert_cast<FB::VariantMap>();
    EXPECT_EQ(first.at("ftHandle"), FB::variant(false));
    EXPECT_EQ(first.at("Flags"), FB::variant(uint32_t(0)));
    EXPECT_FALSE(api->isBusy());  // the list neither tests nor touches the flag
}

// The six calls in their order with their arguments, then the identification; the model and the
// connected flag are stored before onDeviceConnected, and its handler finds the flag clear.
TEST_F(DevicePort, ConnectOpensConfiguresAndIdentifiesThenReportsTheConnection) {
    auto atConnected = probe("onDeviceConnected", [this] { return state(); });
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x12), 300));
    ASSERT_TRUE(runOnStoppedClock(
        *host,
        [&] {
            ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
            EXPECT_TRUE(api->isBusy());
            EXPECT_NE(api->heldHandle(), nullptr);
        },
        [&] { return connectIsOver(); }));

    const auto calls = device->calls();
    ASSERT_GE(calls.size(), 8u);
    const std::vector<Call> kinds = callKinds(calls);
    const std::vector<Call> opening(kinds.begin(), kinds.begin() + 6);
    EXPECT_EQ(opening, (std::vector<Call>{Call::Open, Call::SetBaudRate, Call::SetDataCharacteristics,
                                          Call::SetUsbParameters, Call::SetTimeouts, Call::Purge}));
    EXPECT_EQ(calls[1].arguments, std::vector<uint32_t>{57600});
    EXPECT_EQ(calls[2].arguments, (std::vector<uint32_t>{8, 0, 0}));
    EXPECT_EQ(calls[3].arguments, (std::vector<uint32_t>{4096, 65535}));
    EXPECT_EQ(calls[4].arguments, (std::vector<uint32_t>{3000, 3000}));
    EXPECT_EQ(calls[5].arguments, std::vector<uint32_t>{FT_PURGE_RX | FT_PURGE_TX});
    EXPECT_EQ(device->writes(), std::vector<std::vector<uint8_t>>{wireOf(buildVersionRequest())});

    const auto connected = events("onDeviceConnected");
    ASSERT_EQ(connected.size(), 1u);
    ASSERT_EQ(connected[0].args.size(), 2u);
    EXPECT_EQ(connected[0].args[0], FB::variant("onDeviceConnected"));
    FB::VariantMap expected;
    expected["result"] = "connected";
    EXPECT_EQ(connected[0].args[1], FB::variant(expected));
    EXPECT_EQ(atConnected->seen(), std::vector<std::string>{"idle connected model 18"});
}

// The statuses of the open and of the five settings are combined with OR, and every call runs
// whatever the earlier ones returned. A failed connect sends nothing and keeps the flag set.
TEST_F(DevicePort, AFailedConnectReturnsTheOrOfItsStatusesAndStaysBusy) {
    struct Failure {
        Call call;
        FT_STATUS status;
    };
    struct Row {
        const char* name;
        std::string serial;
        std::vector<Failure> failures;
        uint32_t result;
        bool opened;
    };
    const Row rows[] = {
        {"baud rate", TEST_SERIAL, {{Call::SetBaudRate, FT_IO_ERROR}}, FT_IO_ERROR, true},
        {"purge", TEST_SERIAL, {{Call::Purge, FT_INVALID_ARGS}}, FT_INVALID_ARGS, true},
        {"two settings",
         TEST_SERIAL,
         {{Call::SetDataCharacteristics, FT_IO_ERROR}, {Call::SetTimeouts, FT_INVALID_HANDLE}},
         FT_IO_ERROR | FT_INVALID_HANDLE,
         true},
        {"USB parameters and purge",
         TEST_SERIAL,
         {{Call::SetUsbParameters, FT_INVALID_PARAMETER}, {Call::Purge, FT_INVALID_ARGS}},
         FT_INVALID_PARAMETER | FT_INVALID_ARGS,
         true},
        // Without a handle each setting answers FT_INVALID_HANDLE.
        {"no such device", "NOSUCHUNIT", {}, FT_DEVICE_NOT_FOUND | FT_INVALID_HANDLE, false},
        {"the open", TEST_SERIAL, {{Call::Open, FT_IO_ERROR}}, FT_IO_ERROR | FT_INVALID_HANDLE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        device->clearCalls();
        for (const Failure& failure : row.failures) device->failNext(failure.call, failure.status);
        EXPECT_EQ(api->connectDevice(row.serial), row.result);
        EXPECT_EQ(device->isOpen(), row.opened);
        if (row.opened) {
            EXPECT_EQ(callKinds(device->calls()),
                      (std::vector<Call>{Call::Open, Call::SetBaudRate, Call::SetDataCharacteristics,
                                         Call::SetUsbParameters, Call::SetTimeouts, Call::Purge}));
        }
        // Every device request is refused until the page cancels or closes.
        EXPECT_TRUE(api->isBusy());
        EXPECT_EQ(api->getFirmwareVersion(), RESULT_BUSY);
        EXPECT_EQ(api->readRideDetail(1, 1), RESULT_BUSY);
        EXPECT_EQ(api->connectDevice(TEST_SERIAL), RESULT_BUSY);
        pumpFor(RESPONSE_TIMEOUT_MS);
        EXPECT_TRUE(device->calls(Call::Write).empty());
        EXPECT_TRUE(events("onDeviceConnected").empty());
        EXPECT_TRUE(events("onError").empty());

        const FT_HANDLE held = api->heldHandle();
        EXPECT_EQ(held != nullptr, row.opened);
        api->cancelReading();
        EXPECT_FALSE(api->isBusy());
        EXPECT_EQ(api->heldHandle(), held);  // the cancel leaves the port as the open left it
        EXPECT_EQ(device->isOpen(), row.opened);
        api->closeDevice();
        EXPECT_FALSE(device->isOpen());
    }
}

// The driver reads a serial number up to its first zero byte: "HU000001\0X" would open HU000001.
// It is a bad argument instead, refused with a script error before anything is opened or closed.
TEST_F(DevicePort, ASerialNumberWithAZeroByteIsABadArgumentAndOpensNothing) {
    for (const std::string& serial : {std::string(TEST_SERIAL) + std::string("\0X", 2), std::string("\0", 1)}) {
        SCOPED_TRACE(serial.size());
        try {
            api->Invoke("connectDevice", FB::VariantList{FB::variant(serial)});
            ADD_FAILURE() << "no script error";
        } catch (const FB::script_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Invalid argument 1", 0), 0u) << error.what();
        }
        EXPECT_TRUE(device->calls().empty());
        EXPECT_FALSE(device->isOpen());
        EXPECT_FALSE(api->isBusy());
    }
}

TEST_F(DevicePort, AnEmptySerialNumberClosesTheHeldPortAndIsRefusedWithoutBusy) {
    connect();
    EXPECT_EQ(api->connectDevice(""), RESULT_BUSY);
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(api->heldHandle(), nullptr);
    EXPECT_FALSE(api->isBusy());
    EXPECT_TRUE(device->calls(Call::Open).empty());
    // Nothing held: still refused, still not busy.
    EXPECT_EQ(api->connectDevice(""), RESULT_BUSY);
    EXPECT_FALSE(api->isBusy());
    // And the next connect with a serial number goes through.
    connect();
}

TEST_F(DevicePort, AConnectWhileTheIdentificationRunsIsRefusedAndTheFirstOneConnects) {
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13), 500));
    // The answer cannot come before the refused calls, however slowly this thread runs.
    ASSERT_TRUE(runOnStoppedClock(
        *host,
        [&] {
            ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
            EXPECT_EQ(api->connectDevice(TEST_SERIAL), RESULT_BUSY);
            EXPECT_EQ(api->connectDevice(""), RESULT_BUSY);
            EXPECT_TRUE(device->isOpen());  // the refused calls closed nothing
        },
        [&] { return connectIsOver(); }));
    pumpFor(RESPONSE_TIMEOUT_MS);
    EXPECT_EQ(events("onDeviceConnected").size(), 1u);
    EXPECT_EQ(device->calls(Call::Open).size(), 1u);
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
    EXPECT_FALSE(api->isBusy());
}

TEST_F(DevicePort, ANewConnectClosesThePortItHeldAndOpensItAgain) {
    connect(0x12);
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
    ASSERT_TRUE(waitForEvent("onDeviceConnected", 2));
    EXPECT_EQ(callKinds(device->calls()).front(), Call::Close);
    EXPECT_EQ(device->calls(Call::Open).size(), 1u);
    EXPECT_EQ(plugin->deviceModel(), DEVICE_ORVEK_GPS);
}

TEST_F(DevicePort, CloseDeviceReturnsTheStatusOfTheClose) {
    EXPECT_EQ(api->closeDevice(), FT_INVALID_HANDLE);  // nothing open: the close of a null handle
    connect();
    EXPECT_EQ(api->closeDevice(), FT_OK);
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(api->heldHandle(), nullptr);
    EXPECT_EQ(api->closeDevice(), FT_INVALID_HANDLE);  // a closed handle is not closed again
}

TEST_F(DevicePort, CloseDeviceDuringARequestCancelsItQuietly) {
    connect();
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13), 1500));
    {
        // The answer cannot come before the close, however slowly this thread runs.
        win32::ScopedManualClock stopped;
        ASSERT_EQ(api->getFirmwareVersion(), 0u);
        EXPECT_EQ(api->closeDevice(), FT_OK);
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(device->isOpen());
    }
    pumpFor(2 * RESPONSE_TIMEOUT_MS);
    EXPECT_TRUE(events("onReadFinished").empty());
    EXPECT_TRUE(events("onError").empty());
    EXPECT_EQ(device->calls(Call::Write).size(), 1u);
}

TEST_F(DevicePort, CancelReadingWithNothingRunningStopsAndFlushesTheLinkOnly) {
    connect();
    api->cancelReading();
    EXPECT_EQ(callKinds(device->calls()),
              (std::vector<Call>{Call::StopInTask, Call::Purge, Call::RestartInTask, Call::ResetDevice}));
    EXPECT_EQ(device->calls(Call::Purge).at(0).arguments, std::vector<uint32_t>{FT_PURGE_RX | FT_PURGE_TX});
    EXPECT_FALSE(api->isBusy());
    EXPECT_TRUE(device->isOpen());
    pumpFor(QUEUE_POLL_MS);
    EXPECT_TRUE(events("onError").empty());
    // The port still serves the next request.
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
}

// A hard reset resets and closes the port whatever runs; the running request keeps its flag and
// ends by itself, without another driver call on the closed port.
TEST_F(DevicePort, HardResetClosesThePortAndLeavesTheRequestToEndByItself) {
    connect();
    responder->setFallback(SimulatedReply::silence());
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    device->clearCalls();
    api->hardReset();
    EXPECT_EQ(callKinds(device->calls()),
              (std::vector<Call>{Call::Purge, Call::ResetDevice, Call::ResetPort, Call::CyclePort, Call::Close}));
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(api->heldHandle(), nullptr);
    EXPECT_TRUE(api->isBusy());
    EXPECT_EQ(api->getFreeSpace(), RESULT_BUSY);
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(payload("onError"), FB::variant(int16_t(ERROR_READ_FAILED)));
    EXPECT_FALSE(api->isBusy());
    EXPECT_TRUE(events("onReadFinished").empty());
    // Nothing without a port: hard reset and close are harmless, and the flag stays clear.
    api->hardReset();
    EXPECT_FALSE(api->isBusy());
    EXPECT_EQ(api->closeDevice(), FT_INVALID_HANDLE);
}

namespace {

// Notes the busy flag each time the link flushes the device, on the thread that flushes.
class FlushWitness : public ftd2xx::ScriptedResponder {
public:
    explicit FlushWitness(std::function<bool()> busy) : m_busy(std::move(busy)) {}

    void onControl(ftd2xx::SimulatedDevice&, Call call) override {
        if (call != Call::Purge && call != Call::ResetDevice) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(m_busy() ? "busy" : "idle");
    }

    std::vector<std::string> seen() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    std::function<bool()> m_busy;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

}  // namespace

// A request ends, by the page's cancel or by its own failure, only once the device has been
// flushed: a page call that the cleared flag lets in cannot have its answer purged or reset away.
TEST_F(DevicePort, TheBusyFlagIsClearedOnlyAfterTheLinksFlush) {
    connect();
    auto witness = std::make_shared<FlushWitness>([this] { return api->isBusy(); });
    witness->setFallback(SimulatedReply::silence());
    device->setResponder(witness);

    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    api->cancelReading();
    EXPECT_EQ(witness->seen(), (std::vector<std::string>{"busy", "busy"}));
    EXPECT_FALSE(api->isBusy());

    // Unbroken silence: the request fails on the reader thread and flushes there.
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_TRUE(waitForEvent("onError"));
    EXPECT_EQ(witness->seen(), (std::vector<std::string>{"busy", "busy", "busy", "busy"}));
    EXPECT_FALSE(api->isBusy());
}

// Two plugin objects share the driver: one object's device list leaves the other's open port
// alone, and a handle that no plugin object holds is still freed.
TEST_F(DevicePort, ADeviceListLeavesThePortsOfOtherPluginObjectsOpen) {
    auto other = std::make_shared<ftd2xx::SimulatedDevice>(OTHER_SERIAL, "Second head unit");
    ftd2xx::SimulatedDeviceRegistry::add(other);
    FT_HANDLE strayHandle = nullptr;
    ASSERT_EQ(FT_OpenEx(const_cast<char*>(OTHER_SERIAL), FT_OPEN_BY_SERIAL_NUMBER, &strayHandle), FT_OK);
    connect();

    auto secondPlugin = boost::make_shared<KestovanOrvekPlugin>();
    secondPlugin->SetHost(host);
    auto second = FB::ptr_cast<KestovanOrvekPluginAPI>(secondPlugin->getRootJSAPI());
    EXPECT_EQ(second->getDeviceList(), 0u);

    EXPECT_TRUE(device->isOpen());
    EXPECT_FALSE(other->isOpen());
    EXPECT_EQ(FT_Close(strayHandle), FT_INVALID_HANDLE);
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    ASSERT_EQ(api->getFirmwareVersion(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
    EXPECT_EQ(api->closeDevice(), 0u);

    // Once the first object has closed its port, the second can open it.
    responder->enqueue(SimulatedReply::answer(versionAnswer(0x13)));
    EXPECT_EQ(second->connectDevice(TEST_SERIAL), 0u);
    ASSERT_TRUE(host->pumpUntil([&] { return !second->isBusy(); }));
    secondPlugin->shutdown();
}
