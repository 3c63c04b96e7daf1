#include "plugin/KestovanOrvekPluginAPI.h"

#include "device/ByteFields.h"
#include "fitconv/FitFileEncoder.h"
#include "generated/PluginVersion.h"
#include "platform/firebreath/PageConsole.h"
#include "platform/firebreath/ptr_cast.h"
#include "platform/firebreath/script_error.h"
#include "plugin/HeldPorts.h"

#include <algorithm>
#include <exception>

KestovanOrvekPluginAPI::KestovanOrvekPluginAPI(const KestovanOrvekPluginPtr& plugin, const FB::BrowserHostPtr& host)
    : FB::JSAPIAuto("<JSAPI-Auto Javascript Object>", host), m_plugin(plugin), m_host(host) {
    registerMethod("hardReset", FB::make_method(this, &KestovanOrvekPluginAPI::hardReset));
    registerMethod("connectDevice", FB::make_method(this, &KestovanOrvekPluginAPI::connectDevice));
    registerMethod("closeDevice", FB::make_method(this, &KestovanOrvekPluginAPI::closeDevice));
    registerMethod("cancelReading", FB::make_method(this, &KestovanOrvekPluginAPI::cancelReading));
    registerMethod("getDevicesCount", FB::make_method(this, &KestovanOrvekPluginAPI::getDevicesCount));
    registerMethod("getDeviceList", FB::make_method(this, &KestovanOrvekPluginAPI::getDeviceList));
    registerMethod("getFirmwareVersion", FB::make_method(this, &KestovanOrvekPluginAPI::getFirmwareVersion));
    registerMethod("getFreeSpace", FB::make_method(this, &KestovanOrvekPluginAPI::getFreeSpace));
    registerMethod("getSystemInfo", FB::make_method(this, &KestovanOrvekPluginAPI::getSystemInfo));
    registerMethod("getUserInfo", FB::make_method(this, &KestovanOrvekPluginAPI::getUserInfo));
    registerMethod("getAntInfo", FB::make_method(this, &KestovanOrvekPluginAPI::getAntInfo));
    registerMethod("readRideSummary", FB::make_method(this, &KestovanOrvekPluginAPI::readRideSummary));
    registerMethod("readRideDetail", FB::make_method(this, &KestovanOrvekPluginAPI::readRideDetail));

    registerProperty("testString", FB::make_property(this, &KestovanOrvekPluginAPI::getTestString,
                                                     &KestovanOrvekPluginAPI::setTestString));
    registerProperty("version", FB::make_property(this, &KestovanOrvekPluginAPI::getVersion));
}

// The handle and any encoder were released by closeDevice, which the plugin's shutdown calls. A
// handle still held here stays open, no longer held by anyone: the next device list frees it.
KestovanOrvekPluginAPI::~KestovanOrvekPluginAPI() { heldports::release(m_ftHandle); }

KestovanOrvekPluginPtr KestovanOrvekPluginAPI::getPlugin() {
    KestovanOrvekPluginPtr plugin = m_plugin.lock();
    if (!plugin) throw FB::script_error("The plugin is invalid");
    return plugin;
}

std::string KestovanOrvekPluginAPI::getTestString() { return m_testString; }

void KestovanOrvekPluginAPI::setTestString(const std::string& value) { m_testString = value; }

std::string KestovanOrvekPluginAPI::getVersion() { return PLUGIN_VERSION; }

void KestovanOrvekPluginAPI::fireOnDeviceList(const std::string& name, const FB::VariantMap& payload) {
    FireEvent("ononDeviceList", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnDeviceConnected(const std::string& name, const FB::VariantMap& payload) {
    invokeListeners("ononDeviceConnected", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnReadFinished(const std::string& name, const FB::VariantMap& payload) {
    invokeListeners("ononReadFinished", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnReadProgress(const std::string& name, const FB::VariantMap& payload) {
    invokeListeners("ononReadProgress", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnError(const std::string& name, int16_t code) {
    invokeListeners("ononError", FB::variant_list_of(name)(code));
}

void KestovanOrvekPluginAPI::log(FB::VariantList parts) { logToPageConsole(m_host, parts); }

void KestovanOrvekPluginAPI::logBytes(uint32_t count, const uint8_t* bytes, std::string prefix) {
    log(FB::variant_list_of(prefix)(byteDumpText(count, bytes)));
}

uint64_t KestovanOrvekPluginAPI::readLittleEndian(uint16_t width, const uint8_t* bytes) {
    return readRecordField(width, bytes);
}

bool KestovanOrvekPluginAPI::hasEncoder() {
    const KestovanOrvekPluginPtr plugin = m_plugin.lock();
    // With the plugin gone its link and every reader run are gone too: nothing else holds the lock.
    if (!plugin) return static_cast<bool>(m_encoder);
    bool has = false;
    plugin->link().underLock([&](const LinkLock&) { has = static_cast<bool>(m_encoder); });
    return has;
}

boost::shared_ptr<FitFileEncoder> KestovanOrvekPluginAPI::stepEncoder(const RequestTicket& ticket) {
    boost::shared_ptr<FitFileEncoder> encoder;
    getPlugin()->link().commitIfCurrent(ticket, [&](const LinkLock&) { encoder = m_encoder; });
    return encoder;
}

KestovanOrvekPluginAPI::RequestClaim::RequestClaim(KestovanOrvekPluginAPI& api, KestovanOrvekPlugin& plugin)
    : m_api(api), m_plugin(plugin), m_exceptionsBefore(std::uncaught_exceptions()) {
    plugin.link().underLock([this](const LinkLock&) {
        m_serial = ++m_api.m_requestSerial;
        m_api.m_busy = true;
    });
}

KestovanOrvekPluginAPI::RequestClaim::~RequestClaim() {
    if (m_reachedLink || std::uncaught_exceptions() <= m_exceptionsBefore) return;
    try {
        // Whatever the call began goes, the device is flushed, and the flag is clear: the page's
        // next call is taken.
        m_plugin.stopReading([this](const LinkLock& lock) {
            if (m_api.m_requestSerial == m_serial) m_api.endRequestLocked(lock);
        });
    } catch (...) {
        // Nothing may leave while the call's own exception is on its way; the flag stays set.
    }
}

void KestovanOrvekPluginAPI::sendPageRequest(RequestClaim& claim, CommandFrame frame, ResponseHandler handler) {
    FT_HANDLE handle = m_ftHandle;
    claim.plugin().sendRequest(&handle, &frame.length, std::move(frame.bytes), handler);
    claim.reachedLink();
}

void KestovanOrvekPluginAPI::requestSentLocked(const LinkLock&) { m_linkSerial = m_requestSerial; }

void KestovanOrvekPluginAPI::endRequestLocked(const LinkLock&) {
    // A step still using the encoder keeps it alive until it lets go.
    m_encoder.reset();
    m_busy = false;
}

void KestovanOrvekPluginAPI::finishLocked(const LinkLock& lock, uint64_t serial, std::function<void()> fire) {
    m_finalSerial = std::max(m_finalSerial, serial);  // no progress of the request is queued after this
    if (serial != m_requestSerial) return;            // a newer request holds the flag
    // A request the page stopped already (cancel, close) ends here only for the link's "no answer",
    // which is told all the same; its flag is clear.
    const EventKind kind = m_busy ? EventKind::Final : EventKind::Told;
    if (!postEvent(serial, kind, std::move(fire)) && kind == EventKind::Final) endRequestLocked(lock);
}

void KestovanOrvekPluginAPI::reportProgressLocked(const LinkLock&, FB::VariantMap progress) {
    // Queued after the final step, it would reach the page after the final event.
    if (m_linkSerial <= m_finalSerial) return;
    postEvent(m_linkSerial, EventKind::Told, [this, progress] { fireOnReadProgress("onReadProgress", progress); });
}

bool KestovanOrvekPluginAPI::postEvent(uint64_t serial, EventKind kind, std::function<void()> fire) {
    if (!m_host) return false;
    const boost::weak_ptr<KestovanOrvekPluginAPI> self = FB::ptr_cast<KestovanOrvekPluginAPI>(shared_from_this());
    return m_host->ScheduleOnMainThread([self, serial, kind, fire] {
        if (const boost::shared_ptr<KestovanOrvekPluginAPI> api = self.lock()) api->runEvent(serial, kind, fire);
    });
}

void KestovanOrvekPluginAPI::runEvent(uint64_t serial, EventKind kind, const std::function<void()>& fire) {
    const KestovanOrvekPluginPtr plugin = m_plugin.lock();
    if (!plugin) return;
    bool deliver = false;
    boost::shared_ptr<FitFileEncoder> released;
    plugin->link().underLock([&](const LinkLock&) {
        if (serial != m_requestSerial) return;  // a newer request has begun
        if (kind == EventKind::Told) {
            deliver = true;
        } else if (m_busy) {  // a final step finds the flag clear when the request was cancelled or closed
            released.swap(m_encoder);
            m_busy = false;
            deliver = true;
        }
    });
    // The encoder goes outside the lock; this is the main thread, so no page call can start a
    // request before it is gone.
    released.reset();
    if (deliver) fire();
}
