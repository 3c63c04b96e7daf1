#include "plugin/KestovanOrvekPluginAPI.h"

#include "device/ByteFields.h"
#include "fitconv/FitFileEncoder.h"
#include "generated/PluginVersion.h"
#include "platform/firebreath/PageConsole.h"
#include "platform/firebreath/script_error.h"
#include "plugin/HeldPorts.h"

KestovanOrvekPluginAPI::KestovanOrvekPluginAPI(const KestovanOrvekPluginPtr& plugin, const FB::BrowserHostPtr& host)
    : FB::JSAPIAuto("<JSAPI-Auto Javascript Object>"), m_plugin(plugin), m_host(host) {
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
    FireEvent("ononDeviceConnected", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnReadFinished(const std::string& name, const FB::VariantMap& payload) {
    FireEvent("ononReadFinished", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnReadProgress(const std::string& name, const FB::VariantMap& payload) {
    FireEvent("ononReadProgress", FB::variant_list_of(name)(payload));
}

void KestovanOrvekPluginAPI::fireOnError(const std::string& name, int16_t code) {
    FireEvent("ononError", FB::variant_list_of(name)(code));
}

void KestovanOrvekPluginAPI::log(FB::VariantList parts) { logToPageConsole(m_host, parts); }

void KestovanOrvekPluginAPI::logBytes(uint32_t count, const uint8_t* bytes, std::string prefix) {
    log(FB::variant_list_of(prefix)(byteDumpText(count, bytes)));
}

uint64_t KestovanOrvekPluginAPI::readLittleEndian(uint16_t width, const uint8_t* bytes) {
    return readRecordField(width, bytes);
}

bool KestovanOrvekPluginAPI::hasEncoder() {
    std::lock_guard<std::mutex> lock(m_encoderMutex);
    return static_cast<bool>(m_encoder);
}

boost::shared_ptr<FitFileEncoder> KestovanOrvekPluginAPI::currentEncoder() {
    std::lock_guard<std::mutex> lock(m_encoderMutex);
    return m_encoder;
}

boost::shared_ptr<FitFileEncoder> KestovanOrvekPluginAPI::stepEncoder(const RequestTicket& ticket) {
    boost::shared_ptr<FitFileEncoder> encoder;
    getPlugin()->link().commitIfCurrent(ticket, [&] { encoder = currentEncoder(); });
    return encoder;
}

void KestovanOrvekPluginAPI::endRequestLocked() {
    // Released after the locks; a step still using the encoder keeps it alive until it lets go.
    boost::shared_ptr<FitFileEncoder> released;
    std::lock_guard<std::mutex> lock(m_encoderMutex);
    released.swap(m_encoder);
    m_busy = false;
}
