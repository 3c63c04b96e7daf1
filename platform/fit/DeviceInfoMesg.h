// fit::DeviceInfoMesg, device_info: one device that took part in the recording.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"
#include "platform/fit/ProfileTypes.h"

#include <cstdint>

namespace fit {

class DeviceInfoMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 23;

    DeviceInfoMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    // DEVICE_INDEX_CREATOR
    void SetDeviceIndex(uint8_t deviceIndex) { setNumber(0, BASE_UINT8, deviceIndex); }
    void SetDeviceType(uint8_t deviceType) { setNumber(1, BASE_UINT8, deviceType); }
    void SetManufacturer(uint16_t manufacturer) { setNumber(2, BASE_UINT16, manufacturer); }
    // 0 reads as absent
    void SetSerialNumber(uint32_t serialNumber) { setNumber(3, BASE_UINT32Z, serialNumber); }
};

}  // namespace fit
