#pragma once

namespace ftd2xx {

// Whether the driver lists and opens FTDI devices on the USB bus besides the simulated ones.
// On by default; tests that must not touch a developer's hardware turn it off.
void setUsbDevicesEnabled(bool enabled);
bool usbDevicesEnabled();

}  // namespace ftd2xx
