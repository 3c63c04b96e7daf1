// The plugin object: one per plugin element on a page. It makes the scripting object the page
// talks to, owns the request link that speaks to the head unit (device/link), holds the response
// handlers that finish each request, and writes the link's debug lines to the page console.
//
// The link's rules, tickets, threads and lock are described in RequestLink.h. The plugin object
// adds the head unit's model, learned from the connect answer, which the handlers read.
#pragma once

#include "device/link/ReceivedFrame.h"
#include "device/link/RequestLink.h"
#include "device/link/RequestTicket.h"
#include "platform/firebreath/PluginCore.h"
#include "platform/firebreath/variant.h"
#include "platform/ftd2xx/ftd2xx.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class KestovanOrvekPlugin;
class KestovanOrvekPluginAPI;

// A response handler finishes one request on the reader thread, given the answer that passed the
// frame check, with the ticket of its request. The run that read the answer owns it and lends it
// to the handler.
typedef void (KestovanOrvekPlugin::*ResponseHandler)(const ReceivedFrame& frame);

// The connected head unit's model, learned from the connect answer.
const uint16_t DEVICE_ORVEK_1 = 0x12;
const uint16_t DEVICE_ORVEK_GPS = 0x13;

class KestovanOrvekPlugin : public FB::PluginCore, private RequestLinkOwner {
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
    // Sends a page call's request (the first *length bytes of bytes, to the driver handle *handle)
    // with its handler; a reader thread then awaits the answer. The one road a page call's request
    // takes: in the same hold of the link's lock that makes the request current, the scripting
    // object records that the link holds the request that took the busy flag last, so that every
    // report of it is judged by its own serial.
    void sendRequest(FT_HANDLE* handle, uint16_t* length, std::vector<uint8_t> bytes, ResponseHandler handler);
    // The same for a step of the request `from` that goes on with the next request of its exchange;
    // nothing is sent once `from` has been stopped or replaced.
    // `afterWrite`: see RequestLink::sendNext.
    std::optional<RequestTicket> sendRequest(const RequestTicket& from, FT_HANDLE* handle, uint16_t* length,
                                             std::vector<uint8_t> bytes, ResponseHandler handler,
                                             const LockedStep& afterWrite = nullptr);
    // The request that resends of `from`'s request write in its place.
    bool setAltRequest(const RequestTicket& from, uint16_t* length, std::vector<uint8_t> bytes);
    // Ends the current request and flushes the device, then runs `afterFlush` under the link's
    // lock (the scripting object ends its own state of the request there). A waiting run ends
    // after its wait. The way every cancel, close and shutdown reaches the link.
    void stopReading(const LockedStep& afterFlush = nullptr);
    // The link itself, for the scripting object's commits, stops and driver calls.
    RequestLink& link() { return m_link; }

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
    bool connected() const { return m_link.connected(); }

    // One message to the page console; errors on the way are dropped, because the reader thread,
    // which logs most, must never end on a lost debug line.
    void log(FB::VariantList parts);
    // The prefix and the bytes as decimal numbers, each followed by a blank.
    void logBytes(uint32_t count, const uint8_t* bytes, std::string prefix);

protected:
    FB::JSAPIPtr createJSAPI() override;

private:
    void linkFailed(const RequestTicket& ticket, uint8_t code, const LinkLock& lock) override;
    void linkLog(const FB::VariantList& parts) override;
    RequestHandlers handlersFor(ResponseHandler handler);
    boost::shared_ptr<KestovanOrvekPluginAPI> scriptingObject();

    std::atomic<uint16_t> m_deviceModel{0};
    // Set when the scripting object is made; the link's error report reaches it through this
    // without taking the plugin core's lock.
    boost::weak_ptr<KestovanOrvekPluginAPI> m_api;
    // Last, so that it goes first: its reader runs use the members above.
    RequestLink m_link{*this};
};

typedef boost::shared_ptr<KestovanOrvekPlugin> KestovanOrvekPluginPtr;
typedef boost::weak_ptr<KestovanOrvekPlugin> KestovanOrvekPluginWeakPtr;
