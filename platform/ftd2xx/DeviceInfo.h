#pragma once

#include <cstdint>
#include <string>

namespace ftd2xx {

// A device as a backend lists it. `key` tells devices apart across backends and stays the same
// for as long as the device is attached, so an open port can be matched to its listing.
struct DeviceInfo {
    std::string key;
    uint32_t flags = 0;
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t locId = 0;
    std::string serialNumber;
    std::string description;
};

}  // namespace ftd2xx
