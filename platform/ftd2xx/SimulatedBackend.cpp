#include "platform/ftd2xx/SimulatedBackend.h"

#include "platform/ftd2xx/SimulatedDeviceRegistry.h"

namespace ftd2xx {

std::vector<DeviceInfo> SimulatedBackend::listDevices() {
    std::vector<DeviceInfo> listed;
    for (const auto& device : SimulatedDeviceRegistry::devices()) listed.push_back(device->info());
    return listed;
}

FT_STATUS SimulatedBackend::open(const DeviceInfo& device, std::shared_ptr<Port>& port) {
    for (const auto& candidate : SimulatedDeviceRegistry::devices()) {
        if (candidate->info().key == device.key) return candidate->open(port);
    }
    // Unregistered between listing and opening: unplugged, as far as the caller can tell.
    return FT_DEVICE_NOT_FOUND;
}

}  // namespace ftd2xx
