#pragma once

#include "platform/ftd2xx/DeviceBackend.h"

namespace ftd2xx {

// The devices of the SimulatedDeviceRegistry.
class SimulatedBackend : public DeviceBackend {
public:
    std::vector<DeviceInfo> listDevices() override;
    FT_STATUS open(const DeviceInfo& device, std::shared_ptr<Port>& port) override;
};

}  // namespace ftd2xx
