// fit::DeviceSettingsMesg, device_settings: the settings of the device that recorded the activity.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"

#include <cstdint>

namespace fit {

class DeviceSettingsMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 2;

    DeviceSettingsMesg() : Mesg(NUMBER) {}

    void SetUtcOffset(uint32_t utcOffset) { setNumber(1, BASE_UINT32, utcOffset); }
};

}  // namespace fit
