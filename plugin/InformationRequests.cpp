// The information requests: each sends one command to the connected head unit and returns at
// once; the decoded answer reaches the page as onReadFinished, a failure as onError.
#include "plugin/KestovanOrvekPluginAPI.h"

#include "device/CommandFrame.h"

uint32_t KestovanOrvekPluginAPI::startRequest(const CommandFrame& frame, ResponseHandler handler, ModelUse model,
                                              bool* sent) {
    if (sent) *sent = false;
    if (m_busy) return RESULT_BUSY;
    KestovanOrvekPluginPtr plugin = getPlugin();
    RequestClaim claim(*this, *plugin);
    if (model == ModelUse::Decodes && failWithoutModel(*plugin)) return FT_OK;
    sendPageRequest(claim, frame, handler);
    if (sent) *sent = true;
    return FT_OK;
}

bool KestovanOrvekPluginAPI::failWithoutModel(KestovanOrvekPlugin& plugin) {
    // Until a connect has been answered the layouts of the unit are unknown; reading its answers
    // with those of the unit connected before would hand the page wrong values as good ones.
    if (plugin.deviceModel() != 0) return false;
    log(FB::variant_list_of("no device model: connect first"));
    raiseError(ERROR_READ_FAILED);
    return true;
}

uint32_t KestovanOrvekPluginAPI::getFirmwareVersion() {
    return startRequest(buildVersionRequest(), &KestovanOrvekPlugin::handleFirmwareVersion);
}

uint32_t KestovanOrvekPluginAPI::getFreeSpace() {
    return startRequest(buildFreeSpaceRequest(), &KestovanOrvekPlugin::handleFreeSpace);
}

uint32_t KestovanOrvekPluginAPI::getSystemInfo() {
    return startRequest(buildSystemInfoRequest(), &KestovanOrvekPlugin::handleSystemInfo, ModelUse::Decodes);
}

uint32_t KestovanOrvekPluginAPI::getUserInfo() {
    return startRequest(buildUserInfoRequest(), &KestovanOrvekPlugin::handleUserInfo);
}

uint32_t KestovanOrvekPluginAPI::getAntInfo() {
    return startRequest(buildAntInfoRequest(), &KestovanOrvekPlugin::handleAntInfo, ModelUse::Decodes);
}

uint32_t KestovanOrvekPluginAPI::readRideSummary() {
    bool sent = false;
    const uint32_t result =
        startRequest(buildRideSummaryRequest(), &KestovanOrvekPlugin::handleRideSummary, ModelUse::Decodes, &sent);
    if (!sent) return result;
    // The ride list takes seconds to arrive: the page learns at once that it is being read.
    FB::VariantMap progress;
    progress["text"] = "reading from device";
    progress["progress"] = int32_t(1);
    getPlugin()->link().underLock([&](const LinkLock& lock) { reportProgressLocked(lock, progress); });
    return FT_OK;
}

void KestovanOrvekPluginAPI::reportResult(const RequestTicket& ticket, FB::VariantMap payload) {
    getPlugin()->link().commitIfCurrent(ticket, [&](const LinkLock& lock) {
        finishLocked(lock, m_linkSerial, [this, payload] { fireOnReadFinished("onReadFinished", payload); });
    });
}

void KestovanOrvekPluginAPI::raiseError(const RequestTicket& ticket, uint8_t code) {
    // An error of a request that was cancelled or replaced belongs to nobody.
    getPlugin()->link().stop(ticket, [&](const LinkLock& lock) { endRequestWithErrorLocked(code, lock); });
}

void KestovanOrvekPluginAPI::raiseError(uint8_t code) {
    // The request is the page call's own, which may have sent nothing yet.
    getPlugin()->stopReading([&](const LinkLock& lock) {
        finishLocked(lock, m_requestSerial, [this, code] { fireOnError("onError", static_cast<int16_t>(code)); });
    });
}

void KestovanOrvekPluginAPI::endRequestWithErrorLocked(uint8_t code, const LinkLock& lock) {
    finishLocked(lock, m_linkSerial, [this, code] { fireOnError("onError", static_cast<int16_t>(code)); });
}
