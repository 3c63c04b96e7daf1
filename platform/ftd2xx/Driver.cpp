// The driver calls over the backends. Handles are keys of a registry, never pointers: a null,
// closed or unknown handle is refused with FT_INVALID_HANDLE, and a call that found its port
// keeps it alive until it returns, so FT_Close under another thread's call is safe.

#include "platform/ftd2xx/ftd2xx.h"

#include "platform/ftd2xx/FtdiBackend.h"
#include "platform/ftd2xx/SimulatedBackend.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/win32/HandleRegistry.h"
#include "platform/win32/HandleTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ftd2xx {
namespace {

// One entry of the last device list: the device as its backend listed it, and the handle this
// process has it open under, or null.
struct ListedDevice {
    DeviceInfo info;
    FT_HANDLE handle;
};

// Process-wide state behind the exported calls: the registry that turns handles into ports, which
// backends are used, the list taken by FT_CreateDeviceInfoList for FT_GetDeviceInfoList, and which
// device keys are open under which handle.
class Driver {
public:
    // Far from the event handles' keys, so that one kind handed to the other's calls is unknown.
    win32::HandleRegistry<Port> ports{0x40000000};
    // Read without m_mutex; it decides only whether the next listing or open includes the USB
    // backend.
    std::atomic<bool> usbEnabled{true};

    // The simulated backend comes first, so its devices are listed, and matched by FT_OpenEx,
    // before USB devices.
    std::vector<DeviceBackend*> backends() {
        std::vector<DeviceBackend*> list{&m_simulated};
        if (usbEnabled) list.push_back(&m_usb);
        return list;
    }

    // Replaces the whole previous list, so FT_GetDeviceInfoList always reads the latest
    // FT_CreateDeviceInfoList.
    void takeSnapshot(std::vector<ListedDevice> devices) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_snapshot = std::move(devices);
    }

    // Returns a copy, usable after the lock is released even if another thread takes a new
    // snapshot meanwhile.
    std::vector<ListedDevice> snapshot() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_snapshot;
    }

    FT_HANDLE openHandleOf(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_openKeys.find(key);
        return it == m_openKeys.end() ? nullptr : it->second;
    }

    // A second open of the same key overwrites the entry, so the map holds the latest handle.
    void opened(const std::string& key, FT_HANDLE handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openKeys[key] = handle;
    }

    // Erases only while the entry still holds this handle, so closing an older handle does not
    // hide a newer open of the same device.
    void closed(const std::string& key, FT_HANDLE handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_openKeys.find(key);
        if (it != m_openKeys.end() && it->second == handle) m_openKeys.erase(it);
    }

private:
    SimulatedBackend m_simulated;
    FtdiBackend m_usb;
    // Guards the device snapshot and the open devices; a leaf lock, taken under the link's lock.
    std::mutex m_mutex;
    std::vector<ListedDevice> m_snapshot;
    std::map<std::string, FT_HANDLE> m_openKeys;
};

// A function-local static: built on first use and shared by every call.
Driver& driver() {
    static Driver d;
    return d;
}

// The shared_ptr from find keeps the port alive while call runs, even if another thread removes
// the handle meanwhile.
template <typename F>
FT_STATUS onPort(FT_HANDLE handle, F call) {
    const std::shared_ptr<Port> port = driver().ports.find(handle);
    if (!port) return FT_INVALID_HANDLE;
    return call(*port);
}

// A read or a write: the count done is 0 unless the call went through, whatever refused it.
template <typename F>
FT_STATUS transfer(FT_HANDLE handle, const void* buffer, DWORD count, LPDWORD done, F call) {
    // Zeroed before the handle is checked, so an invalid handle also leaves done at 0.
    if (done != nullptr) *done = 0;
    return onPort(handle, [&](Port& port) {
        // A null buffer is accepted only with a count of 0.
        if (done == nullptr || (buffer == nullptr && count > 0)) return FT_INVALID_PARAMETER;
        uint32_t doneCount = 0;
        const FT_STATUS status = call(port, doneCount);
        *done = doneCount;
        return status;
    });
}

// Copies up to size - 1 bytes and zero-fills the rest, so the field always ends in a zero; e.g. a
// 20-character serial in the 16-byte field keeps its first 15 characters. size must be at least 1.
void copyField(char* field, size_t size, const std::string& text) {
    const size_t length = std::min(size - 1, text.size());
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

// For serial number and description arg is a NUL-terminated string; for location it carries the
// location id itself, not a pointer.
bool matches(const DeviceInfo& info, PVOID arg, DWORD flags) {
    switch (flags) {
    case FT_OPEN_BY_SERIAL_NUMBER:
    case FT_OPEN_BY_DESCRIPTION: {
        const std::string wanted(static_cast<const char*>(arg));
        const std::string& have = flags == FT_OPEN_BY_SERIAL_NUMBER ? info.serialNumber : info.description;
        // A device whose strings could not be read must not be taken for an empty name.
        return !wanted.empty() && wanted == have;
    }
    // Only the low 32 bits of the pointer value are compared.
    case FT_OPEN_BY_LOCATION: return info.locId == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
    default: return false;
    }
}

}  // namespace

// Takes effect from the next listing or open on; ports already open stay open.
void setUsbDevicesEnabled(bool enabled) { driver().usbEnabled = enabled; }

bool usbDevicesEnabled() { return driver().usbEnabled; }

}  // namespace ftd2xx

using ftd2xx::driver;
using ftd2xx::onPort;
using ftd2xx::Port;

// Lists every enabled backend, marks a device as opened when its key has an open handle, and keeps
// the result for FT_GetDeviceInfoList.
FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevs) {
    if (numDevs == nullptr) return FT_INVALID_PARAMETER;
    std::vector<ftd2xx::ListedDevice> listed;
    for (ftd2xx::DeviceBackend* backend : driver().backends()) {
        for (ftd2xx::DeviceInfo& info : backend->listDevices()) {
            const FT_HANDLE handle = driver().openHandleOf(info.key);
            if (handle != nullptr) info.flags |= FT_FLAGS_OPENED;
            listed.push_back({std::move(info), handle});
        }
    }
    *numDevs = static_cast<DWORD>(listed.size());
    driver().takeSnapshot(std::move(listed));
    return FT_OK;
}

// Fills from the snapshot, not from a new listing, so the entries match the count
// FT_CreateDeviceInfoList returned.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, LPDWORD numDevs) {
    if (numDevs == nullptr) return FT_INVALID_PARAMETER;
    const std::vector<ftd2xx::ListedDevice> snapshot = driver().snapshot();
    // The caller's count is the room it made; a device that came since is not written past it.
    const size_t filled = std::min<size_t>(*numDevs, snapshot.size());
    // A null list is accepted only when nothing is to be written, e.g. *numDevs of 0 or an empty
    // snapshot.
    if (list == nullptr && filled > 0) return FT_INVALID_PARAMETER;
    for (size_t i = 0; i < filled; ++i) {
        const ftd2xx::DeviceInfo& info = snapshot[i].info;
        FT_DEVICE_LIST_INFO_NODE& node = list[i];
        node.Flags = info.flags;
        node.Type = info.type;
        node.ID = info.id;
        node.LocId = info.locId;
        ftd2xx::copyField(node.SerialNumber, sizeof node.SerialNumber, info.serialNumber);
        ftd2xx::copyField(node.Description, sizeof node.Description, info.description);
        node.ftHandle = snapshot[i].handle;
    }
    *numDevs = static_cast<DWORD>(filled);
    return FT_OK;
}

// Lists the backends afresh instead of using the snapshot and opens the first device that matches;
// an error from that open is returned at once, without trying later matches.
FT_STATUS FT_OpenEx(PVOID pArg, DWORD flags, FT_HANDLE* handle) {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_LOCATION)
        return FT_INVALID_PARAMETER;
    // Location alone takes a null pArg, since pArg carries the location id and that may be 0.
    if (pArg == nullptr && flags != FT_OPEN_BY_LOCATION) return FT_INVALID_PARAMETER;
    for (ftd2xx::DeviceBackend* backend : driver().backends()) {
        for (const ftd2xx::DeviceInfo& info : backend->listDevices()) {
            if (!ftd2xx::matches(info, pArg, flags)) continue;
            std::shared_ptr<Port> port;
            const FT_STATUS status = backend->open(info, port);
            if (status != FT_OK) return status;
            const FT_HANDLE opened = driver().ports.add(port);
            // Recorded under the port's key, which matches the listing key, so the next
            // FT_CreateDeviceInfoList marks the device opened.
            driver().opened(port->deviceKey(), opened);
            *handle = opened;
            return FT_OK;
        }
    }
    return FT_DEVICE_NOT_FOUND;
}

// Removing the handle first makes any later call with it fail with FT_INVALID_HANDLE; calls that
// already hold the port keep it until they return.
FT_STATUS FT_Close(FT_HANDLE handle) {
    const std::shared_ptr<Port> port = driver().ports.remove(handle);
    if (!port) return FT_INVALID_HANDLE;
    driver().closed(port->deviceKey(), handle);
    return port->close();
}

// A baud rate of 0 is refused here, before the port sees it.
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
    return onPort(handle,
                  [&](Port& port) { return baudRate == 0 ? FT_INVALID_BAUD_RATE : port.setBaudRate(baudRate); });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits, UCHAR parity) {
    return onPort(handle, [&](Port& port) {
        // Accepts word length 7 or 8, stop bits FT_STOP_BITS_1 or FT_STOP_BITS_2 (0 or 2), and
        // parity from none to space (0 to 4).
        const bool valid = (wordLength == FT_BITS_7 || wordLength == FT_BITS_8) &&
                           (stopBits == FT_STOP_BITS_1 || stopBits == FT_STOP_BITS_2) && parity <= FT_PARITY_SPACE;
        return valid ? port.setDataCharacteristics(wordLength, stopBits, parity) : FT_INVALID_PARAMETER;
    });
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, ULONG inTransferSize, ULONG outTransferSize) {
    return onPort(handle, [&](Port& port) {
        // The in size is a whole number of 64-byte USB packets up to 64 KiB; the out size is a
        // request the driver may round, so any value is taken.
        const bool valid = inTransferSize >= 64 && inTransferSize <= 65536 && inTransferSize % 64 == 0;
        return valid ? port.setUsbParameters(inTransferSize, outTransferSize) : FT_INVALID_PARAMETER;
    });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeoutMs, ULONG writeTimeoutMs) {
    return onPort(handle, [&](Port& port) { return port.setTimeouts(readTimeoutMs, writeTimeoutMs); });
}

FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) {
    return onPort(handle, [&](Port& port) {
        // Any bit other than the RX and TX purge bits makes the mask invalid; a mask of 0 is
        // passed on.
        return (mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0 ? FT_INVALID_PARAMETER : port.purge(mask);
    });
}

FT_STATUS FT_SetEventNotification(FT_HANDLE handle, DWORD mask, PVOID param) {
    return onPort(handle, [&](Port& port) {
        // A mask of 0 turns notification off and may come without an event; any other mask needs
        // param to name a known event.
        std::shared_ptr<win32::Event> event = win32::eventFromHandle(param);
        if (mask != 0 && !event) return FT_INVALID_PARAMETER;
        return port.setEventNotification(mask, std::move(event));
    });
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
    // Zeroed before the handle check, as in transfer, so every refusal reports 0 bytes.
    if (rxBytes != nullptr) *rxBytes = 0;
    return onPort(handle, [&](Port& port) {
        if (rxBytes == nullptr) return FT_INVALID_PARAMETER;
        uint32_t count = 0;
        const FT_STATUS status = port.getQueueStatus(count);
        *rxBytes = count;
        return status;
    });
}

// Read and write differ only in the port call; transfer does the handle, argument and count
// checks.
FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned) {
    return ftd2xx::transfer(handle, buffer, bytesToRead, bytesReturned, [&](Port& port, uint32_t& done) {
        return port.read(static_cast<uint8_t*>(buffer), bytesToRead, done);
    });
}

FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten) {
    return ftd2xx::transfer(handle, buffer, bytesToWrite, bytesWritten, [&](Port& port, uint32_t& done) {
        return port.write(static_cast<const uint8_t*>(buffer), bytesToWrite, done);
    });
}

// These last calls check only the handle and leave everything else to the port.
FT_STATUS FT_StopInTask(FT_HANDLE handle) {
    return onPort(handle, [](Port& port) { return port.stopInTask(); });
}

FT_STATUS FT_RestartInTask(FT_HANDLE handle) {
    return onPort(handle, [](Port& port) { return port.restartInTask(); });
}

FT_STATUS FT_ResetDevice(FT_HANDLE handle) {
    return onPort(handle, [](Port& port) { return port.resetDevice(); });
}

FT_STATUS FT_ResetPort(FT_HANDLE handle) {
    return onPort(handle, [](Port& port) { return port.resetPort(); });
}

FT_STATUS FT_CyclePort(FT_HANDLE handle) {
    return onPort(handle, [](Port& port) { return port.cyclePort(); });
}
