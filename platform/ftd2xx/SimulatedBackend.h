#pragma once

#include "DeviceBackend.h"

namespace ftd2xx {

// The devices of the SimulatedDeviceRegistry.
class SimulatedBackend : public DeviceBackend {
public:
    std::vector<DEVICE_INFO> listDevices() override;
    FT_STATUS open(const DEVICE_INFO& device, std::shared_ptr<Port>& port) override;
};

}  // namespace ftd2xx
