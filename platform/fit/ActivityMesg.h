// fit::ActivityMesg, activity: closes an activity file.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"
#include "platform/fit/ProfileTypes.h"

#include <cstdint>

namespace fit {

class ActivityMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 34;

    ActivityMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    void SetTotalTimerTime(float seconds) { setNumber(0, BASE_UINT32, seconds, 1000.0, 0.0); }
    void SetNumSessions(uint16_t count) { setNumber(1, BASE_UINT16, count); }
    // ACTIVITY_MANUAL
    void SetType(uint8_t type) { setNumber(2, BASE_ENUM, type); }
    // an EVENT_ value
    void SetEvent(uint8_t event) { setNumber(3, BASE_ENUM, event); }
    // an EVENT_TYPE_ value
    void SetEventType(uint8_t eventType) { setNumber(4, BASE_ENUM, eventType); }
    // wall-clock seconds since 1989-12-31 00:00:00
    void SetLocalTimestamp(uint32_t localTimestamp) { setNumber(5, BASE_UINT32, localTimestamp); }
};

}  // namespace fit
