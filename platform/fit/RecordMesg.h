// fit::RecordMesg, record: the readings of one moment of the activity.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"

#include <cstdint>

namespace fit {

class RecordMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 20;

    RecordMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    void SetPositionLat(int32_t semicircles) { setNumber(0, BASE_SINT32, semicircles); }
    void SetPositionLong(int32_t semicircles) { setNumber(1, BASE_SINT32, semicircles); }
    void SetAltitude(float metres) { setNumber(2, BASE_UINT16, metres, 5.0, 500.0); }
    void SetHeartRate(uint8_t bpm) { setNumber(3, BASE_UINT8, bpm); }
    void SetCadence(uint8_t rpm) { setNumber(4, BASE_UINT8, rpm); }
    void SetDistance(float metres) { setNumber(5, BASE_UINT32, metres, 100.0, 0.0); }
    void SetSpeed(float metresPerSecond) { setNumber(6, BASE_UINT16, metresPerSecond, 1000.0, 0.0); }
    void SetPower(uint16_t watts) { setNumber(7, BASE_UINT16, watts); }
    // Wider than the field, so that an out-of-range reading is stored as absent, not wrapped.
    void SetTemperature(int32_t degreesCelsius) { setNumber(13, BASE_SINT8, degreesCelsius); }
    void SetCombinedPedalSmoothness(float percent) { setNumber(47, BASE_UINT8, percent, 2.0, 0.0); }
};

}  // namespace fit
