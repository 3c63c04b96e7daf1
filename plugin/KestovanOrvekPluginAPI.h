// The scripting object: the one object through which a web page talks to the plugin.
//
// Page methods run on the browser's main thread; answers come back on the link's reader thread
// through the report operations, and reach the page only as events. One device request runs at a
// time: the busy flag, set by a page method that found it clear, cleared by the end of the request.
// A report for a request that was cancelled or replaced meanwhile is dropped, and never clears the
// busy flag of a newer request.
//
// The end of a request. Its final report (onDeviceConnected, onReadFinished or onError) is
// committed under the link's lock, which queues one step for the main thread; that step ends the
// request (lets go of the encoder, clears the flag) and calls the page's listeners at once, so a
// page that chains its next request in the handler finds the flag clear, and until then a new
// request is refused. Each request that claims the flag gets a serial: a queued step whose request
// was cancelled, closed or followed by a newer one does nothing, so no event of an ended request
// reaches the page once a new one has begun. Progress carries its own request's serial and is
// queued only until that request's final report is committed; it goes through the same queue, so
// it reaches the page before the final event of its request, never after it.
//
// Serials. A page call takes the flag and a new serial under the link's lock; the plugin's send, the
// one road of a page call's request, records under the same hold of the lock that makes the request
// current the serial of the request the link holds. A report or a link failure is judged by that
// serial: one that belongs to an older request than the flag's (the "no answer" of a cancelled
// request arriving just after a new page call took the flag) touches neither the flag nor the page.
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
#include <functional>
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
    // A serial number with a zero byte in it is a bad argument: a script error, nothing opened.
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
    // Ends the page's own call with an error: whatever runs is stopped, and onError follows once
    // the call has returned.
    void raiseError(uint8_t code);
    // Once the request has been stopped: its end and onError are queued for the main thread.
    void endRequestWithErrorLocked(uint8_t code, const LinkLock& lock);
    // The ride download starts over from its first page: the request the link's restart writes.
    CommandFrame restartRideLocked(const LinkLock& lock);

    // --- Events: fired as "on" + name, with the name and the payload ----------------------------
    // onDeviceList is queued for the main thread, from any thread. Progress and the three final
    // events are raised on the main thread by the step that delivers them (for a final event, the
    // step that ends its request) and call the listeners at once.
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

    // Under the link's lock, as a cancel, a close or the plugin's shutdown ends the request: lets
    // go of the encoder and clears the busy flag; no event follows.
    void endRequestLocked(const LinkLock& lock);
    // Under the link's lock, in the hold that makes a page call's request current (the plugin's
    // sendRequest): the link now holds the request that took the flag last.
    void requestSentLocked(const LinkLock& lock);

private:
    // How a queued page event of a request is judged on the main thread.
    enum class EventKind {
        // Delivered unless a newer request has begun: progress, and the "no answer" of a request
        // the page stopped already.
        Told,
        Final,  // ends its request, if it still runs, and is delivered
    };
    // Whether the answer of a request is read with the layouts of the connected unit's model.
    enum class ModelUse { None, Decodes };
    // Claims the busy flag and sends the request; *sent (when given) tells whether it went out.
    uint32_t startRequest(const CommandFrame& frame, ResponseHandler handler, ModelUse model = ModelUse::None,
                          bool* sent = nullptr);
    // With no model known, ends the request that holds the busy flag with a failed read.
    bool failWithoutModel(KestovanOrvekPlugin& plugin);
    // Closes the port this object holds and lets go of it; the status of the close.
    FT_STATUS closeHeldPort(KestovanOrvekPlugin& plugin);
    // A page call's hold on the busy flag: a call that found the flag clear takes it for a new
    // request, with a new serial, under the link's lock. A call that leaves by an exception before
    // its request has reached the link (memory, a reader thread that cannot start) gives the flag
    // back, ending what it began as a cancel does; every other way out leaves the flag to the
    // request's own end (its final step, a cancel or a close).
    class RequestClaim {
    public:
        RequestClaim(KestovanOrvekPluginAPI& api, KestovanOrvekPlugin& plugin);
        ~RequestClaim();
        RequestClaim(const RequestClaim&) = delete;
        RequestClaim& operator=(const RequestClaim&) = delete;

        KestovanOrvekPlugin& plugin() { return m_plugin; }
        // The request is in the link's hands: it ends as every request does.
        void reachedLink() { m_reachedLink = true; }

    private:
        KestovanOrvekPluginAPI& m_api;
        KestovanOrvekPlugin& m_plugin;
        uint64_t m_serial = 0;
        const int m_exceptionsBefore;  // in flight when the flag was taken
        bool m_reachedLink = false;
    };
    // Sends the page call's request; the plugin's send records its serial as the one the link holds.
    void sendPageRequest(RequestClaim& claim, CommandFrame frame, ResponseHandler handler);
    // Under the link's lock, as the final report of the request with `serial` is committed: queues
    // the step that ends the request and calls `fire` on the main thread. Nothing when a newer
    // request has taken the flag since. When nothing can be queued (the browser host has shut
    // down) the request ends at once, unheard.
    void finishLocked(const LinkLock& lock, uint64_t serial, std::function<void()> fire);
    // Under the link's lock: queues progress of the request the link holds, with its serial.
    // Nothing once that request's final report has been committed.
    void reportProgressLocked(const LinkLock& lock, FB::VariantMap progress);
    // Queues `fire` for the main thread as an event of the request with `serial`; false when the
    // host takes nothing more.
    bool postEvent(uint64_t serial, EventKind kind, std::function<void()> fire);
    void runEvent(uint64_t serial, EventKind kind, const std::function<void()>& fire);
    void sendConnectRequest(RequestClaim& claim);
    void requestNextRidePage(const RequestTicket& ticket, uint16_t page);
    void endRideTransfer(const RequestTicket& ticket);
    void requestRideHeader(const RequestTicket& ticket);
    void completeRideDetail(const RequestTicket& ticket);
    // Hands the encoder a ride page; one that lies past the encoder's room is refused with a
    // console line saying so. False when the page was not taken.
    bool storeRidePage(FitFileEncoder& encoder, const uint8_t* page, uint16_t index);
    // The encoder of the download the ticket belongs to; none once that download has been
    // cancelled or replaced, so a late step never touches the encoder of a newer download.
    boost::shared_ptr<FitFileEncoder> stepEncoder(const RequestTicket& ticket);
    // Ends the download with a failed read, unless it was cancelled meanwhile.
    void failRide(const RequestTicket& ticket);

    std::atomic<FT_HANDLE> m_ftHandle{nullptr};
    uint32_t m_deviceCount = 0;
    std::string m_serialNumber;
    // Under the link's lock. Shared with the step that uses it, so a cancel never deletes an
    // encoder under a step.
    boost::shared_ptr<FitFileEncoder> m_encoder;
    // Set only by a page call on the main thread that found it clear; cleared under the link's
    // lock by the end of the request (its main-thread step, a cancel or close, or at once when the
    // host has shut down).
    std::atomic<bool> m_busy{false};
    // Under the link's lock: the serial of the request that took the flag last (written by page
    // calls), of the request the link holds (the page call's last send), and the newest serial
    // whose final report has been committed.
    uint64_t m_requestSerial = 0;
    uint64_t m_linkSerial = 0;
    uint64_t m_finalSerial = 0;
    // The ride download's counters, set by readRideDetail; the link's restart sets m_nextPage
    // back to 0.
    std::atomic<uint16_t> m_ride{0};
    std::atomic<uint16_t> m_nextPage{0};
    std::atomic<uint16_t> m_pageCount{0};
    KestovanOrvekPluginWeakPtr m_plugin;
    FB::BrowserHostPtr m_host;
    std::string m_testString;
};
