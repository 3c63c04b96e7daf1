#pragma once

// Owning handles for libftdi objects.

#include <ftdi.h>

#include <memory>

namespace ftd2xx {

struct FtdiContextDeleter {
    void operator()(ftdi_context* context) const;
};
using FtdiContext = std::unique_ptr<ftdi_context, FtdiContextDeleter>;

// A fresh context, or null when libftdi cannot make one (no USB access at all, for instance).
FtdiContext makeFtdiContext();

struct FtdiDeviceListDeleter {
    void operator()(ftdi_device_list* list) const;
};
using FtdiDeviceList = std::unique_ptr<ftdi_device_list, FtdiDeviceListDeleter>;

// The FTDI devices on the bus as `context` sees them; null when there are none or the bus
// cannot be searched.
FtdiDeviceList findFtdiDevices(ftdi_context* context);

}  // namespace ftd2xx
