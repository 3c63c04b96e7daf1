// The response handlers: each finishes one request on the reader thread once its answer passed
// the frame check. Decoders read only the checked bytes; an answer too short for its record ends
// the request as a failed read, so a unit that always answers short is not asked again forever.
#include "plugin/KestovanOrvekPlugin.h"

#include "device/AntSensors.h"
#include "device/FirmwareVersion.h"
#include "device/FrameFormat.h"
#include "device/FreeSpace.h"
#include "device/RideSummaries.h"
#include "device/SystemInfo.h"
#include "device/UserInfo.h"
#include "plugin/KestovanOrvekPluginAPI.h"

namespace {

// The connect answer is the version answer: its model byte names the model.
const uint32_t MODEL_BYTE_OFFSET = FRAME_PAYLOAD_OFFSET + VERSION_INFO_MODEL_OFFSET;

void report(KestovanOrvekPluginAPI& api, const RequestTicket& ticket, const std::optional<FB::VariantMap>& result) {
    if (result)
        api.reportResult(ticket, *result);
    else
        api.raiseError(ticket, ERROR_READ_FAILED);
}

}  // namespace

void KestovanOrvekPlugin::handleConnectReply(const ReceivedFrame& frame) {
    boost::shared_ptr<KestovanOrvekPluginAPI> api = scriptingObject();
    // With an empty payload the byte is the sum byte; the check guarantees it was received.
    const uint8_t model = frame.received > MODEL_BYTE_OFFSET ? frame.data()[MODEL_BYTE_OFFSET] : 0;
    m_link.commitIfCurrent(frame.ticket, [&](const LinkLock&) {
        m_deviceModel = model == DEVICE_ORVEK_1 ? DEVICE_ORVEK_1 : DEVICE_ORVEK_GPS;
        m_link.markConnected();
    });
    api->reportConnected(frame.ticket);
}

void KestovanOrvekPlugin::handleFirmwareVersion(const ReceivedFrame& frame) {
    report(*scriptingObject(), frame.ticket, decodeFirmwareVersion(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleFreeSpace(const ReceivedFrame& frame) {
    report(*scriptingObject(), frame.ticket, decodeFreeSpace(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleSystemInfo(const ReceivedFrame& frame) {
    report(*scriptingObject(), frame.ticket,
           m_deviceModel == DEVICE_ORVEK_1 ? decodeSystemInfoOrvek(frame.data(), frame.length)
                                           : decodeSystemInfoOrvekGps(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleUserInfo(const ReceivedFrame& frame) {
    report(*scriptingObject(), frame.ticket, decodeUserInfo(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleAntInfo(const ReceivedFrame& frame) {
    scriptingObject()->reportResult(frame.ticket, m_deviceModel == DEVICE_ORVEK_1
                                                      ? decodeAntSensorsOrvek(frame.data(), frame.length)
                                                      : decodeAntSensorsOrvekGps(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleRideSummary(const ReceivedFrame& frame) {
    scriptingObject()->reportResult(frame.ticket, m_deviceModel == DEVICE_ORVEK_1
                                                      ? decodeRideSummariesOrvek(frame.data(), frame.length)
                                                      : decodeRideSummariesOrvekGps(frame.data(), frame.length));
}

void KestovanOrvekPlugin::handleRideDetailPage(const ReceivedFrame& frame) {
    scriptingObject()->proccessRideDetail(frame.ticket, frame.data(), frame.length);
}

void KestovanOrvekPlugin::handleRideDetailHeader(const ReceivedFrame& frame) {
    scriptingObject()->processRideHeader(frame.ticket, frame.data(), frame.length);
}
