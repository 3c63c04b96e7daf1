// The information requests: each sends one command to the connected head unit and returns at
// once; the decoded answer reaches the page as onReadFinished, a failure as onError.
#include "KestovanOrvekPluginAPI.h"

#include "CommandFrame.h"

uint32_t KestovanOrvekPluginAPI::startRequest(const CommandFrame& frame, ResponseHandler handler) {
    if (m_busy) return RESULT_BUSY;
    KestovanOrvekPluginPtr plugin = getPlugin();
    m_busy = true;
    CommandFrame request = frame;
    FT_HANDLE handle = m_ftHandle;
    plugin->sendRequest(&handle, &request.length, request.bytes, handler);
    return FT_OK;
}

uint32_t KestovanOrvekPluginAPI::getFirmwareVersion() {
    return startRequest(buildVersionRequest(), &KestovanOrvekPlugin::handleFirmwareVersion);
}

uint32_t KestovanOrvekPluginAPI::getFreeSpace() {
    return startRequest(buildFreeSpaceRequest(), &KestovanOrvekPlugin::handleFreeSpace);
}

uint32_t KestovanOrvekPluginAPI::getSystemInfo() {
    return startRequest(buildSystemInfoRequest(), &KestovanOrvekPlugin::handleSystemInfo);
}

uint32_t KestovanOrvekPluginAPI::getUserInfo() {
    return startRequest(buildUserInfoRequest(), &KestovanOrvekPlugin::handleUserInfo);
}

uint32_t KestovanOrvekPluginAPI::getAntInfo() {
    return startRequest(buildAntInfoRequest(), &KestovanOrvekPlugin::handleAntInfo);
}

uint32_t KestovanOrvekPluginAPI::readRideSummary() {
    uint32_t result = startRequest(buildRideSummaryRequest(), &KestovanOrvekPlugin::handleRideSummary);
    if (result != FT_OK) return result;
    // The ride list takes seconds to arrive: the page learns at once that it is being read.
    FB::VariantMap progress;
    progress["text"] = "reading from device";
    progress["progress"] = int32_t(1);
    fireOnReadProgress("onReadProgress", progress);
    return FT_OK;
}

void KestovanOrvekPluginAPI::reportResult(FB::VariantMap payload) {
    KestovanOrvekPluginPtr plugin = getPlugin();
    if (!plugin->handlerRequestIsCurrent()) return;
    fireOnReadFinished("onReadFinished", payload);
    plugin->finishHandlerRequest([this] { m_busy = false; });
}

void KestovanOrvekPluginAPI::raiseError(uint8_t code) {
    // An error of a request that a newer one has replaced belongs to nobody.
    if (!cancelRequest()) return;
    fireOnError("onError", static_cast<int16_t>(code));
}
