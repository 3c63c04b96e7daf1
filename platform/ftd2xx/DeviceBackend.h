#pragma once

#include "platform/ftd2xx/DeviceInfo.h"
#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/Port.h"

#include <memory>
#include <vector>

namespace ftd2xx {

// A source of devices: lists what it has attached and opens one of them.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    virtual std::vector<DeviceInfo> listDevices() = 0;

    // `device` is one of this backend's listed devices. On FT_OK `port` holds the open port.
    virtual FT_STATUS open(const DeviceInfo& device, std::shared_ptr<Port>& port) = 0;
};

}  // namespace ftd2xx
