// The plugin object: one per plugin element on a page. It makes the scripting object the page
// talks to, carries the device link with its reader threads and the response handlers, and writes
// the link's debug lines to the page console.
//
// Threads. The browser's main thread sends requests, stops the link and shuts the plugin down;
// one reader thread per write waits for the answer and runs the handler. Every reader run belongs
// to the request it was started for (its generation) and, once that request is stopped or
// replaced, ends without touching the driver, writing, raising an error or calling a handler.
// The link's state sits under m_linkMutex; driver calls on the link's handle and the closing of
// that handle sit under m_driverMutex. Neither lock is held across a log line, an event, a
// handler, a wait or a pause: a log line on a reader thread waits for the main thread.
#pragma once

#include "PluginCore.h"
#include "ReceivedFrame.h"
#include "ftd2xx.h"
#include "variant.h"
#include "windows.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class KestovanOrvekPlugin;
class KestovanOrvekPluginAPI;

// A response handler finishes one request on the reader thread, given the answer that passed the
// frame check. The run that read the answer owns it and lends it to the handler.
typedef void (KestovanOrvekPlugin::*ResponseHandler)(const ReceivedFrame& frame);

// The connected head unit's model, learned from the connect answer.
const uint16_t DEVICE_ORVEK_1 = 0x12;
const uint16_t DEVICE_ORVEK_GPS = 0x13;

const DWORD RESPONSE_TIMEOUT_MS = 3000;
const DWORD QUEUE_POLL_MS = 1000;
const uint8_t MAX_WRITES = 3;
const uint8_t MAX_RESTARTS = 1;
const DWORD RX_EVENT_MASK = FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS | FT_EVENT_LINE_STATUS;
const uint8_t ERROR_NO_ANSWER = 1;
const uint8_t ERROR_READ_FAILED = 2;

class KestovanOrvekPlugin : public FB::PluginCore {
public:
    KestovanOrvekPlugin();
    ~KestovanOrvekPlugin() override;

    // Module-wide set-up and tear-down hooks; the plugin keeps no module-wide state.
    static void StaticInitialize();
    static void StaticDeinitialize();

    bool HandleEvent(FB::PluginEvent* event, FB::PluginEventSource* source) override;
    void onPluginReady() override;
    void shutdown() override;
    // The plugin has no user interface; the answer is the same whatever the page asks.
    bool isWindowless() override;

    virtual bool onMouseDown(FB::MouseDownEvent* event, FB::PluginWindow* window);
    virtual bool onMouseUp(FB::MouseUpEvent* event, FB::PluginWindow* window);
    virtual bool onMouseMove(FB::MouseMoveEvent* event, FB::PluginWindow* window);
    virtual bool onWindowAttached(FB::AttachedEvent* event, FB::PluginWindow* window);
    virtual bool onWindowDetached(FB::DetachedEvent* event, FB::PluginWindow* window);

    // --- The request link ---------------------------------------------------------------------
    // Stores the request (the first *length bytes of bytes, to the driver handle *handle) with its
    // handler and writes it; a reader thread then waits for the answer. Called on the main thread
    // by the page methods, and by a handler on its reader thread to go on with the next request:
    // there it does nothing once the handler's own request has been stopped or replaced.
    void sendRequest(FT_HANDLE* handle, uint16_t* length, std::vector<uint8_t> bytes,
                     ResponseHandler handler);
    // The request that resends write in place of the current one (empty: none).
    void setAltRequest(uint16_t* length, std::vector<uint8_t> bytes);
    // Ends the current request and flushes the device. A waiting run ends after its wait.
    void stopReading();
    // The same, with whileStopping run under the link's lock once the device has been flushed, so
    // that the scripting object's state ends with the request and no new request can start before
    // the flush. Called by a handler whose request was replaced, it stops nothing and answers false.
    bool stopReadingAnd(const std::function<void()>& whileStopping);

    // Driver calls of the scripting object on its own handle go through here, so that they and
    // the link's calls exclude each other. closePort also marks the link's copy of that handle
    // invalid before closing it: a closed handle is never given to the driver again.
    FT_STATUS callDriver(const std::function<FT_STATUS()>& call);
    FT_STATUS closePort(FT_HANDLE handle);
    // Writes bytes on the handle outside the request cycle (no answer awaited) when the calling
    // handler's request is still current.
    FT_STATUS writeDirect(FT_HANDLE handle, const std::vector<uint8_t>& bytes, uint16_t length);

    // True when called by a handler whose request has been neither stopped nor replaced (always
    // true off the reader thread).
    bool handlerRequestIsCurrent();
    // Runs finish (a change of the scripting object's state, never a wait or a page call) only if
    // the calling handler's request is still current, atomically with respect to stopReading.
    bool finishHandlerRequest(const std::function<void()>& finish);

    // Checks and un-stuffs the answer frame held in buffer (length bytes received). On true,
    // *unstuffedLength (when given) is the count of header and payload bytes now at the start of
    // the buffer, the bound of every later read.
    bool checkFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength = nullptr);

    // --- Response handlers --------------------------------------------------------------------
    void handleConnectReply(const ReceivedFrame& frame);
    void handleFirmwareVersion(const ReceivedFrame& frame);
    void handleFreeSpace(const ReceivedFrame& frame);
    void handleSystemInfo(const ReceivedFrame& frame);
    void handleUserInfo(const ReceivedFrame& frame);
    void handleAntInfo(const ReceivedFrame& frame);
    void handleRideSummary(const ReceivedFrame& frame);
    void handleRideDetailPage(const ReceivedFrame& frame);
    void handleRideDetailHeader(const ReceivedFrame& frame);

    // The model of the head unit that answered the latest connect; 0 while none is known, from
    // the start of a connect until its answer.
    uint16_t deviceModel() const { return m_deviceModel; }
    void forgetDeviceModel() { m_deviceModel = 0; }
    bool connected() const { return m_connected; }

    // One message to the page console; errors on the way are dropped, because the reader thread,
    // which logs most, must never end on a lost debug line.
    void log(FB::VariantList parts);
    // The prefix and the bytes as decimal numbers, each followed by a blank.
    void logBytes(uint32_t count, const uint8_t* bytes, std::string prefix);

protected:
    FB::JSAPIPtr createJSAPI() override;

private:
    void writeRequest(uint64_t generation);
    void readResponse(uint64_t generation, HANDLE rxEvent);
    void runReader(uint64_t generation, HANDLE rxEvent, const boost::shared_ptr<KestovanOrvekPluginAPI>& api);
    void restartReading(uint64_t generation, const boost::shared_ptr<KestovanOrvekPluginAPI>& api);
    void raiseIfCurrent(uint64_t generation, uint8_t code,
                        const boost::shared_ptr<KestovanOrvekPluginAPI>& api, bool evenIfStopped);
    boost::shared_ptr<KestovanOrvekPluginAPI> scriptingObject();

    bool isCurrentLocked(uint64_t generation) const;
    // A driver call on the link's handle for the run of generation. No call is made when the
    // request is no longer current (the run then ends) or the link's handle is invalid (the call
    // counts as failed).
    enum class DriverCall { Made, NotCurrent, NoHandle };
    DriverCall linkDriverCall(uint64_t generation, const std::function<void(FT_HANDLE)>& call);
    void dropAltRequestLocked();
    void joinReaderThreads();

    // The link's state, under m_linkMutex.
    FT_HANDLE m_ftHandle = nullptr;              // under m_driverMutex: null once closed
    ResponseHandler m_responseHandler = nullptr;
    HANDLE m_rxEvent = nullptr;                  // the event of the latest reader run
    std::vector<uint8_t> m_request;
    std::vector<uint8_t> m_altRequest;
    uint16_t m_requestLength = 0;
    uint16_t m_altRequestLength = 0;
    std::atomic<uint16_t> m_deviceModel{0};
    uint8_t m_writeCount = 0;
    bool m_reading = false;
    bool m_useAltRequest = false;
    std::atomic<bool> m_connected{false};
    bool m_restarted = false;
    std::list<boost::thread> m_readerThreads;    // every run not yet joined; the last is the latest
    uint64_t m_generation = 0;                   // of the current request

    mutable std::mutex m_linkMutex;
    std::mutex m_driverMutex;
};

typedef boost::shared_ptr<KestovanOrvekPlugin> KestovanOrvekPluginPtr;
typedef boost::weak_ptr<KestovanOrvekPlugin> KestovanOrvekPluginWeakPtr;
