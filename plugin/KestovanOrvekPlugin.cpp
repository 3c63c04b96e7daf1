#include "plugin/KestovanOrvekPlugin.h"

#include "device/CommandFrame.h"
#include "device/FrameCheck.h"
#include "platform/firebreath/PageConsole.h"
#include "platform/firebreath/ptr_cast.h"
#include "plugin/KestovanOrvekPluginAPI.h"

#include <boost/make_shared.hpp>

void KestovanOrvekPlugin::StaticInitialize() {}

void KestovanOrvekPlugin::StaticDeinitialize() {}

KestovanOrvekPlugin::KestovanOrvekPlugin() = default;

// Shutdown has joined the readers already; a run that still holds the plugin cannot exist here,
// except the one on this very thread, which is at its end: the link lets it go when it goes.
KestovanOrvekPlugin::~KestovanOrvekPlugin() {
    releaseRootJSAPI();
    if (m_host) m_host->freeRetainedObjects();
}

FB::JSAPIPtr KestovanOrvekPlugin::createJSAPI() {
    KestovanOrvekPluginPtr self = FB::ptr_cast<KestovanOrvekPlugin>(shared_from_this());
    m_link.setOwnerLife(self);
    auto api = boost::make_shared<KestovanOrvekPluginAPI>(self, m_host);
    m_api = api;
    return api;
}

void KestovanOrvekPlugin::onPluginReady() {}

bool KestovanOrvekPlugin::isWindowless() { return false; }

// Nothing leaves the browser's shutdown: a step that fails is left out, the link is stopped and its
// readers joined all the same.
void KestovanOrvekPlugin::shutdown() {
    boost::shared_ptr<KestovanOrvekPluginAPI> api;
    try {
        // Made now if the page never asked for it: the close below goes through it. If making it
        // fails, no page call has run: there is no request to end and no port to close.
        api = scriptingObject();
        // The running request ends here, its final step unheard: the page is going away.
        if (api) stopReading([&api](const LinkLock& lock) { api->endRequestLocked(lock); });
    } catch (const std::exception&) {
    }
    try {
        // Stops whatever still runs and joins the readers. The browser host is shut down before
        // this hook runs, so a reader's log line fails at once instead of waiting for this thread:
        // the join ends with the reader's current wait.
        m_link.shutdown();
        if (api) api->closeDevice();
    } catch (const std::exception&) {
    }
}

bool KestovanOrvekPlugin::HandleEvent(FB::PluginEvent* event, FB::PluginEventSource* source) {
    FB::PluginWindow* window = dynamic_cast<FB::PluginWindow*>(source);
    if (!window) return false;
    if (auto* e = dynamic_cast<FB::MouseDownEvent*>(event)) return onMouseDown(e, window);
    if (auto* e = dynamic_cast<FB::MouseUpEvent*>(event)) return onMouseUp(e, window);
    if (auto* e = dynamic_cast<FB::MouseMoveEvent*>(event)) return onMouseMove(e, window);
    if (auto* e = dynamic_cast<FB::AttachedEvent*>(event)) return onWindowAttached(e, window);
    if (auto* e = dynamic_cast<FB::DetachedEvent*>(event)) return onWindowDetached(e, window);
    return false;
}

// The plugin draws nothing and takes no input: every event is left to the browser.
bool KestovanOrvekPlugin::onMouseDown(FB::MouseDownEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onMouseUp(FB::MouseUpEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onMouseMove(FB::MouseMoveEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onWindowAttached(FB::AttachedEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onWindowDetached(FB::DetachedEvent*, FB::PluginWindow*) { return false; }

void KestovanOrvekPlugin::log(FB::VariantList parts) { logToPageConsole(m_host, parts); }

void KestovanOrvekPlugin::logBytes(uint32_t count, const uint8_t* bytes, std::string prefix) {
    log(FB::variant_list_of(prefix)(byteDumpText(count, bytes)));
}

bool KestovanOrvekPlugin::checkFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength) {
    return checkAnswerFrame(length, buffer, unstuffedLength, [this](const FB::VariantList& parts) { log(parts); });
}

// --- The request link ---------------------------------------------------------------------------

RequestHandlers KestovanOrvekPlugin::handlersFor(ResponseHandler handler) {
    RequestHandlers handlers;
    // The run that calls the handler holds the plugin alive.
    handlers.answer = [this, handler](const ReceivedFrame& frame) { (this->*handler)(frame); };
    if (handler == &KestovanOrvekPlugin::handleRideDetailPage) {
        // A ride download starts over from its first page; the encoder keeps what it has.
        const boost::weak_ptr<KestovanOrvekPluginAPI> weakApi = scriptingObject();
        handlers.restart = [weakApi](const LinkLock& lock) -> std::optional<CommandFrame> {
            const boost::shared_ptr<KestovanOrvekPluginAPI> api = weakApi.lock();
            if (!api) return std::nullopt;
            return api->restartRideLocked(lock);
        };
    }
    return handlers;
}

void KestovanOrvekPlugin::sendRequest(FT_HANDLE* handle, uint16_t* length, std::vector<uint8_t> bytes,
                                      ResponseHandler handler) {
    const boost::shared_ptr<KestovanOrvekPluginAPI> api = scriptingObject();
    m_link.send(handle ? *handle : nullptr, length ? *length : 0, std::move(bytes), handlersFor(handler),
                [&api](const LinkLock& lock) { api->requestSentLocked(lock); });
}

std::optional<RequestTicket> KestovanOrvekPlugin::sendRequest(const RequestTicket& from, FT_HANDLE* handle,
                                                              uint16_t* length, std::vector<uint8_t> bytes,
                                                              ResponseHandler handler, const LockedStep& afterWrite) {
    return m_link.sendNext(from, handle ? *handle : nullptr, length ? *length : 0, std::move(bytes),
                           handlersFor(handler), afterWrite);
}

bool KestovanOrvekPlugin::setAltRequest(const RequestTicket& from, uint16_t* length, std::vector<uint8_t> bytes) {
    return m_link.setAltRequest(from, length ? *length : 0, std::move(bytes));
}

void KestovanOrvekPlugin::stopReading(const LockedStep& afterFlush) { m_link.stopCurrent(afterFlush); }

void KestovanOrvekPlugin::linkFailed(const RequestTicket&, uint8_t code, const LinkLock& lock) {
    if (boost::shared_ptr<KestovanOrvekPluginAPI> api = m_api.lock()) api->endRequestWithErrorLocked(code, lock);
}

boost::shared_ptr<KestovanOrvekPluginAPI> KestovanOrvekPlugin::scriptingObject() {
    return FB::ptr_cast<KestovanOrvekPluginAPI>(getRootJSAPI());
}

void KestovanOrvekPlugin::linkLog(const FB::VariantList& parts) { log(parts); }
