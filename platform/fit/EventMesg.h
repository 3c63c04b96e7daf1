// fit::EventMesg, event: timer and session events.
// Setters take profile units; the scale and offset of each field are applied when it is stored.
#pragma once

#include "Mesg.h"

#include <cstdint>

namespace fit {

class EventMesg : public Mesg {
public:
    static constexpr uint16_t NUMBER = 21;

    EventMesg() : Mesg(NUMBER) {}

    void SetTimestamp(uint32_t timestamp) { setNumber(TIMESTAMP_FIELD, BASE_UINT32, timestamp); }
    // 0 = timer, 8 = session, 26 = activity
    void SetEvent(uint8_t event) { setNumber(0, BASE_ENUM, event); }
    // 0 = start, 1 = stop, 9 = stop_disable_all
    void SetEventType(uint8_t eventType) { setNumber(1, BASE_ENUM, eventType); }
    void SetData(uint32_t data) { setNumber(3, BASE_UINT32, data); }
    // the data field of a timer event; 1 = auto
    void SetTimerTrigger(uint32_t timerTrigger) { setNumber(3, BASE_UINT32, timerTrigger); }
    void SetEventGroup(uint8_t eventGroup) { setNumber(4, BASE_UINT8, eventGroup); }
};

}  // namespace fit
