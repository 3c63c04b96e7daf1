// fit::FileIdMesg, file_id: what the file is and which device made it.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"
#include "platform/fit/ProfileTypes.h"

#include <cstdint>

namespace fit {

class FileIdMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 0;

    FileIdMesg() : Mesg(NUMBER) {}

    // FILE_ACTIVITY
    void SetType(uint8_t type) { setNumber(0, BASE_ENUM, type); }
    void SetManufacturer(uint16_t manufacturer) { setNumber(1, BASE_UINT16, manufacturer); }
    void SetProduct(uint16_t product) { setNumber(2, BASE_UINT16, product); }
    // 0 reads as absent
    void SetSerialNumber(uint32_t serialNumber) { setNumber(3, BASE_UINT32Z, serialNumber); }
    // seconds since 1989-12-31 00:00:00
    void SetTimeCreated(uint32_t timeCreated) { setNumber(4, BASE_UINT32, timeCreated); }
};

}  // namespace fit
