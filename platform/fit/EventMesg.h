// fit::EventMesg, event: timer and session events.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "platform/fit/Mesg.h"
#include "platform/fit/ProfileTypes.h"

#include <cstdint>

namespace fit {

class EventMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 21;

    EventMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    // EVENT_TIMER, EVENT_SESSION, EVENT_ACTIVITY
    void SetEvent(uint8_t event) { setNumber(0, BASE_ENUM, event); }
    // EVENT_TYPE_START, EVENT_TYPE_STOP, EVENT_TYPE_STOP_DISABLE_ALL
    void SetEventType(uint8_t eventType) { setNumber(1, BASE_ENUM, eventType); }
    void SetData(uint32_t data) { setNumber(3, BASE_UINT32, data); }
    // the data field of a timer event; TIMER_TRIGGER_AUTO
    void SetTimerTrigger(uint32_t timerTrigger) { setNumber(3, BASE_UINT32, timerTrigger); }
    void SetEventGroup(uint8_t eventGroup) { setNumber(4, BASE_UINT8, eventGroup); }
};

}  // namespace fit
