#pragma once

#include "platform/ftd2xx/DeviceBackend.h"

namespace ftd2xx {

// FTDI devices on the USB bus, through libftdi. A machine without USB access, or without such
// a device, simply lists none.
class FtdiBackend : public DeviceBackend {
public:
    std::vector<DeviceInfo> listDevices() override;
    FT_STATUS open(const DeviceInfo& device, std::shared_ptr<Port>& port) override;
};

}  // namespace ftd2xx
