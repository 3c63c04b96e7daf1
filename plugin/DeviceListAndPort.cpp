// The page methods that deal with the FTDI port itself: listing devices, opening and configuring
// one, the connect identification and its report, cancel, close and hard reset. Their driver calls
// run inside the page's call; only the connect answer comes later, as onDeviceConnected.
#include "plugin/KestovanOrvekPluginAPI.h"

#include "device/ByteFields.h"
#include "device/CommandFrame.h"
#include "platform/firebreath/script_error.h"
#include "plugin/HeldPorts.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

FB::VariantMap deviceMap(const FT_DEVICE_LIST_INFO_NODE& node) {
    FB::VariantMap device;
    device["Flags"] = static_cast<uint32_t>(node.Flags);
    device["Type"] = static_cast<uint32_t>(node.Type);
    device["ID"] = static_cast<uint32_t>(node.ID);
    device["LocId"] = static_cast<uint32_t>(node.LocId);
    device["SerialNumber"] =
        readTextField(sizeof(node.SerialNumber), reinterpret_cast<const uint8_t*>(node.SerialNumber));
    device["Description"] = readTextField(sizeof(node.Description), reinterpret_cast<const uint8_t*>(node.Description));
    device["ftHandle"] = node.ftHandle != nullptr;
    return device;
}

}  // namespace

uint32_t KestovanOrvekPluginAPI::getDevicesCount() {
    DWORD count = 0;
    FT_CreateDeviceInfoList(&count);
    m_deviceCount = count;
    return m_deviceCount;
}

uint32_t KestovanOrvekPluginAPI::getDeviceList() {
    DWORD count = 0;
    FT_STATUS status = FT_CreateDeviceInfoList(&count);
    m_deviceCount = count;
    FB::VariantMap payload;
    if (m_deviceCount == 0) {
        payload["result"] = int32_t(0);
    } else {
        FB::VariantList devices;
        std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
        try {
            nodes.resize(m_deviceCount);
        } catch (const std::bad_alloc&) {
            nodes.clear();
        }
        if (nodes.empty()) {
            status = FT_INSUFFICIENT_RESOURCES;
        } else {
            DWORD filled = m_deviceCount;
            status = FT_GetDeviceInfoList(nodes.data(), &filled);
            m_deviceCount = filled;
            if (status == FT_OK) {
                const size_t records = std::min<size_t>(filled, nodes.size());
                for (size_t i = 0; i < records; ++i) {
                    devices.push_back(deviceMap(nodes[i]));
                    // A device that a plugin object of this process holds open is listed with its
                    // handle; closing it here would end that connection behind its page's back.
                    // A handle nobody here holds was left behind and is freed.
                    if (!heldports::isHeld(nodes[i].ftHandle)) FT_Close(nodes[i].ftHandle);
                }
            }
        }
        payload["result"] = devices;
    }
    fireOnDeviceList("onDeviceList", payload);
    return status;
}

uint32_t KestovanOrvekPluginAPI::connectDevice(std::string serialNumber) {
    if (m_busy) return RESULT_BUSY;
    // The driver reads the serial number up to its first zero byte: with one inside, it would open
    // another unit than the page named.
    if (serialNumber.find('\0') != std::string::npos)
        throw FB::script_error("Invalid argument 1: the serial number holds a zero byte");
    KestovanOrvekPluginPtr plugin = getPlugin();
    // Whatever this connect meets, the unit connected before is gone.
    plugin->forgetDeviceModel();
    if (m_ftHandle) closeHeldPort(*plugin);
    if (serialNumber.empty()) return RESULT_BUSY;
    RequestClaim claim(*this, *plugin);
    m_serialNumber = serialNumber;

    FT_HANDLE handle = nullptr;
    FT_STATUS status = FT_OpenEx(const_cast<char*>(m_serialNumber.c_str()), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    m_ftHandle = handle;
    heldports::hold(handle);
    // Every call of the sequence runs, whatever the earlier ones returned.
    status |= plugin->link().callDriver([&] { return FT_SetBaudRate(handle, SERIAL_BAUD_RATE); });
    status |= plugin->link().callDriver(
        [&] { return FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); });
    status |= plugin->link().callDriver(
        [&] { return FT_SetUSBParameters(handle, USB_IN_TRANSFER_SIZE, USB_OUT_TRANSFER_SIZE); });
    status |= plugin->link().callDriver([&] { return FT_SetTimeouts(handle, SERIAL_TIMEOUT_MS, SERIAL_TIMEOUT_MS); });
    status |= plugin->link().callDriver([&] { return FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX); });
    if (status == FT_OK) sendConnectRequest(claim);
    return status;
}

void KestovanOrvekPluginAPI::sendConnectRequest(RequestClaim& claim) {
    sendPageRequest(claim, buildVersionRequest(), &KestovanOrvekPlugin::handleConnectReply);
}

void KestovanOrvekPluginAPI::reportConnected(const RequestTicket& ticket) {
    FB::VariantMap payload;
    payload["result"] = "connected";
    getPlugin()->link().commitIfCurrent(ticket, [&](const LinkLock& lock) {
        finishLocked(lock, m_linkSerial, [this, payload] { fireOnDeviceConnected("onDeviceConnected", payload); });
    });
}

uint32_t KestovanOrvekPluginAPI::closeDevice() {
    if (m_busy) cancelReading();
    KestovanOrvekPluginPtr plugin = getPlugin();
    return closeHeldPort(*plugin);
}

void KestovanOrvekPluginAPI::cancelReading() {
    // The flag is cleared once the request has ended and the device has been flushed, under the
    // link's lock: a new request can neither slip in before the flush nor lose its own flag.
    getPlugin()->stopReading([this](const LinkLock& lock) { endRequestLocked(lock); });
}

void KestovanOrvekPluginAPI::hardReset() {
    KestovanOrvekPluginPtr plugin = getPlugin();
    // Nobody takes the handle for a new request once the reset has begun.
    FT_HANDLE handle = m_ftHandle.exchange(nullptr);
    plugin->link().callDriver([handle] {
        FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
        FT_ResetDevice(handle);
        FT_ResetPort(handle);
        FT_CyclePort(handle);
        return FT_OK;
    });
    plugin->link().closePort(handle);
    heldports::release(handle);
}

FT_STATUS KestovanOrvekPluginAPI::closeHeldPort(KestovanOrvekPlugin& plugin) {
    const FT_HANDLE handle = m_ftHandle;
    const FT_STATUS status = plugin.link().closePort(handle);
    m_ftHandle = nullptr;
    // Released only once closed: until then the handle is still ours for any other list.
    heldports::release(handle);
    return status;
}
