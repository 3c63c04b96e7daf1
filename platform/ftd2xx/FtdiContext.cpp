#include "platform/ftd2xx/FtdiContext.h"

namespace ftd2xx {

void FtdiContextDeleter::operator()(ftdi_context* context) const {
    // Closing a context that never opened a device is harmless and keeps one path for both.
    ftdi_usb_close(context);
    ftdi_free(context);
}

FtdiContext makeFtdiContext() { return FtdiContext(ftdi_new()); }

void FtdiDeviceListDeleter::operator()(ftdi_device_list* list) const { ftdi_list_free(&list); }

FtdiDeviceList findFtdiDevices(ftdi_context* context) {
    ftdi_device_list* list = nullptr;
    // Vendor and product 0: libftdi searches the chip maker's vendor id 0403 for five product ids
    // only, 6001, 6010, 6011, 6014 and 6015 (the ones the udev rule gives the user); a chip with any
    // other product id is not listed.
    if (context == nullptr || ftdi_usb_find_all(context, &list, 0, 0) <= 0) {
        if (list != nullptr) ftdi_list_free(&list);
        return nullptr;
    }
    return FtdiDeviceList(list);
}

}  // namespace ftd2xx
