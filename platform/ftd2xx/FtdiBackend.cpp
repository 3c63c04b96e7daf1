/*
 * Lists and opens FTDI USB devices through libftdi and libusb. Each listing makes a fresh context
 * and describes every FTDI device found by its key, location, ids, chip type and strings. An open
 * makes another fresh context, finds the device again by the same key, opens it and hands that
 * context to a new FtdiPort.
 */
#include "platform/ftd2xx/FtdiBackend.h"

#include "platform/ftd2xx/FtdiContext.h"
#include "platform/ftd2xx/FtdiDeviceIdentity.h"
#include "platform/ftd2xx/FtdiPort.h"

#include <libusb.h>

#include <string>

namespace ftd2xx {
namespace {

// The key is built from bus number and device address, so it holds only while the device stays
// attached at that address.
std::string usbKey(libusb_device* device) {
    return usbDeviceKey(libusb_get_bus_number(device), libusb_get_device_address(device));
}

DeviceInfo describe(ftdi_context* context, libusb_device* device) {
    DeviceInfo info;
    info.key = usbKey(device);
    info.locId = usbLocationId(libusb_get_bus_number(device), libusb_get_device_address(device));
    libusb_device_descriptor descriptor{};
    // If the descriptor cannot be read, id stays 0 and the type is unknown.
    if (libusb_get_device_descriptor(device, &descriptor) == 0) {
        info.id = usbDeviceId(descriptor.idVendor, descriptor.idProduct);
        info.type = ftdiChipType(descriptor.bcdDevice);
    } else {
        info.type = FT_DEVICE_UNKNOWN;
    }
    info.flags |= ftdiChipSpeedFlags(info.type);
    // Reading the strings needs access to the device; without it the device is listed nameless.
    char description[128] = {};
    char serial[128] = {};
    if (ftdi_usb_get_strings(context, device, nullptr, 0, description, sizeof description, serial, sizeof serial) ==
        0) {
        info.description = description;
        info.serialNumber = serial;
    }
    return info;
}

}  // namespace

std::vector<DeviceInfo> FtdiBackend::listDevices() {
    std::vector<DeviceInfo> listed;
    FtdiContext context = makeFtdiContext();
    FtdiDeviceList devices = findFtdiDevices(context.get());
    for (ftdi_device_list* entry = devices.get(); entry != nullptr; entry = entry->next)
        listed.push_back(describe(context.get(), entry->dev));
    return listed;
}

FT_STATUS FtdiBackend::open(const DeviceInfo& device, std::shared_ptr<Port>& port) {
    // The port keeps the context that found the device: a device handle lives in the USB
    // context it was opened from.
    FtdiContext context = makeFtdiContext();
    if (!context) return FT_INSUFFICIENT_RESOURCES;
    bool opened = false;
    {
        FtdiDeviceList devices = findFtdiDevices(context.get());
        // Stops at the first entry whose key matches; a failure to open it returns at once.
        for (ftdi_device_list* entry = devices.get(); entry != nullptr && !opened; entry = entry->next) {
            if (usbKey(entry->dev) != device.key) continue;
            if (ftdi_usb_open_dev(context.get(), entry->dev) < 0) return FT_DEVICE_NOT_OPENED;
            opened = true;
        }
    }
    // The device list is out of scope before the context moves into the port; not found means the
    // device is no longer listed under that key.
    if (!opened) return FT_DEVICE_NOT_FOUND;
    port = std::make_shared<FtdiPort>(device.key, std::move(context));
    return FT_OK;
}

}  // namespace ftd2xx
