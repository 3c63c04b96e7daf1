// fit::SessionMesg, session: the summary of the whole activity.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"
#include "platform/fit/ProfileTypes.h"

#include <cstdint>

namespace fit {

class SessionMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 18;

    SessionMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    void SetStartTime(uint32_t startTime) { setNumber(2, BASE_UINT32, startTime); }
    void SetStartPositionLat(int32_t semicircles) { setNumber(3, BASE_SINT32, semicircles); }
    void SetStartPositionLong(int32_t semicircles) { setNumber(4, BASE_SINT32, semicircles); }
    // SPORT_CYCLING
    void SetSport(uint8_t sport) { setNumber(5, BASE_ENUM, sport); }
    void SetTotalElapsedTime(float seconds) { setNumber(7, BASE_UINT32, seconds, 1000.0, 0.0); }
    void SetTotalTimerTime(float seconds) { setNumber(8, BASE_UINT32, seconds, 1000.0, 0.0); }
    void SetTotalDistance(float metres) { setNumber(9, BASE_UINT32, metres, 100.0, 0.0); }
    void SetTotalWork(uint32_t joules) { setNumber(48, BASE_UINT32, joules); }
};

}  // namespace fit
