// The scripting object: the one object through which a web page talks to the plugin.
//
// Page methods run on the browser's main thread; answers come back on the link's reader thread
// through the report operations, and reach the page only as events. One device request runs at a
// time: the busy flag, set by a page method that found it clear, cleared by the end of the request.
// A report for a request that was cancelled or replaced meanwhile is dropped, and never clears the
// busy flag of a newer request.
#pragma once

#include "device/CommandFrame.h"
#include "device/link/RequestTicket.h"
#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/JSAPIAuto.h"
#include "platform/ftd2xx/ftd2xx.h"
#include "plugin/KestovanOrvekPlugin.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class FitFileEncoder;

const uint32_t RESULT_BUSY = 20;
const DWORD SERIAL_BAUD_RATE = 57600;
const DWORD USB_IN_TRANSFER_SIZE = 4096;
const DWORD USB_OUT_TRANSFER_SIZE = 65535;
const DWORD SERIAL_TIMEOUT_MS = 3000;

class KestovanOrvekPluginAPI : public FB::JSAPIAuto {
public:
    KestovanOrvekPluginAPI(const KestovanOrvekPluginPtr& plugin, const FB::BrowserHostPtr& host);
    ~KestovanOrvekPluginAPI() override;

    // The plugin object, held for the caller's use; "The plugin is invalid" once it is gone.
    KestovanOrvekPluginPtr getPlugin();

    // --- Page surface -------------------------------------------------------------------------
    void hardReset();
    uint32_t connectDevice(std::string serialNumber);
    uint32_t closeDevice();
    void cancelReading();
    uint32_t getDevicesCount();
    uint32_t getDeviceList();
    uint32_t getFirmwareVersion();
    uint32_t getFreeSpace();
    uint32_t getSystemInfo();
    uint32_t getUserInfo();
    uint32_t getAntInfo();
    uint32_t readRideSummary();
    uint32_t readRideDetail(uint16_t ride, uint16_t pages);

    std::string getTestString();
    void setTestString(const std::string& value);
    std::string getVersion();

    // --- Reports from the link's reader thread --------------------------------------------------
    // Each carries the ticket of the request it reports on and is dropped once that request has
    // been cancelled or replaced: it never fires for, or clears the busy flag of, a newer request.
    void reportConnected(const RequestTicket& ticket);
    void reportResult(const RequestTicket& ticket, FB::VariantMap payload);
    void raiseError(const RequestTicket& ticket, uint8_t code);
    void proccessRideDetail(const RequestTicket& ticket, const uint8_t* frame, uint32_t length);
    void processRideHeader(const RequestTicket& ticket, const uint8_t* frame, uint32_t length);
    // Ends the page's own call with an error: whatever runs is stopped, then onError is fired.
    void raiseError(uint8_t code);
    // Under the link's lock, once the request has been stopped: lets go of the encoder, clears the
    // busy flag and fires onError.
    void endRequestWithError(uint8_t code);
    // The ride download starts over from its first page: the request the link's restart writes.
    CommandFrame restartRide();

    // --- Events: fired as "on" + name, with the name and the payload ----------------------------
    void fireOnDeviceList(const std::string& name, const FB::VariantMap& payload);
    void fireOnDeviceConnected(const std::string& name, const FB::VariantMap& payload);
    void fireOnReadFinished(const std::string& name, const FB::VariantMap& payload);
    void fireOnReadProgress(const std::string& name, const FB::VariantMap& payload);
    void fireOnError(const std::string& name, int16_t code);

    // One message to the page console. Errors on the way are dropped like those of the plugin
    // object's log: the ride-page step that logs here runs on the reader thread.
    void log(FB::VariantList parts);
    void logBytes(uint32_t count, const uint8_t* bytes, std::string prefix);

    // The little-endian value of a field of width bytes (the ride-page number is one).
    uint64_t readLittleEndian(uint16_t width, const uint8_t* bytes);

    bool isBusy() const { return m_busy; }
    FT_HANDLE heldHandle() const { return m_ftHandle; }
    bool hasEncoder();

    // The ride download's counters; the link's restart sets m_nextPage back to 0.
    std::atomic<uint16_t> m_ride{0};
    std::atomic<uint16_t> m_nextPage{0};
    std::atomic<uint16_t> m_pageCount{0};

private:
    // Whether the answer of a request is read with the layouts of the connected unit's model.
    enum class ModelUse { None, Decodes };
    // Claims the busy flag and sends the request; *sent (when given) tells whether it went out.
    uint32_t startRequest(const CommandFrame& frame, ResponseHandler handler, ModelUse model = ModelUse::None,
                          bool* sent = nullptr);
    // With no model known, ends the request that holds the busy flag with a failed read.
    bool failWithoutModel(KestovanOrvekPlugin& plugin);
    // Closes the port this object holds and lets go of it; the status of the close.
    FT_STATUS closeHeldPort(KestovanOrvekPlugin& plugin);
    // Under the link's lock, as the request ends: lets go of the encoder and clears the busy flag.
    void endRequestLocked();
    void sendConnectRequest();
    void requestRidePage(uint16_t ride, uint16_t startPage);
    void requestNextRidePage(const RequestTicket& ticket, uint16_t page);
    void endRideTransfer(const RequestTicket& ticket);
    void requestRideHeader(const RequestTicket& ticket);
    void completeRideDetail(const RequestTicket& ticket);
    boost::shared_ptr<FitFileEncoder> currentEncoder();
    // The encoder of the download the ticket belongs to; none once that download has been
    // cancelled or replaced, so a late step never touches the encoder of a newer download.
    boost::shared_ptr<FitFileEncoder> stepEncoder(const RequestTicket& ticket);
    // Ends the download with a failed read, unless it was cancelled meanwhile.
    void failRide(const RequestTicket& ticket);

    std::atomic<FT_HANDLE> m_ftHandle{nullptr};
    uint32_t m_deviceCount = 0;
    std::string m_serialNumber;
    // Shared with the step that uses it, so a cancel never deletes an encoder under a step.
    boost::shared_ptr<FitFileEncoder> m_encoder;
    std::atomic<bool> m_busy{false};
    KestovanOrvekPluginWeakPtr m_plugin;
    FB::BrowserHostPtr m_host;
    std::string m_testString;
    std::mutex m_encoderMutex;
};
