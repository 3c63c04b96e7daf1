// Named values of the profile's types that the ride files use, under the profile's names:
// <TYPE>_<VALUE>, e.g. EVENT_TIMER is the value timer of the type event. The typed messages take
// them as plain numbers, the way the file stores them.
#pragma once

#include <cstdint>

namespace fit {

// file: file_id.type
inline constexpr uint8_t FILE_ACTIVITY = 4;

// sport: session.sport
inline constexpr uint8_t SPORT_CYCLING = 2;

// event: event.event, activity.event
inline constexpr uint8_t EVENT_TIMER = 0;
inline constexpr uint8_t EVENT_SESSION = 8;
inline constexpr uint8_t EVENT_ACTIVITY = 26;

// event_type: event.event_type, activity.event_type
inline constexpr uint8_t EVENT_TYPE_START = 0;
inline constexpr uint8_t EVENT_TYPE_STOP = 1;
inline constexpr uint8_t EVENT_TYPE_STOP_DISABLE_ALL = 9;

// timer_trigger: event.data of a timer event
inline constexpr uint8_t TIMER_TRIGGER_AUTO = 1;

// activity: activity.type
inline constexpr uint8_t ACTIVITY_MANUAL = 0;

// device_index: device_info.device_index
inline constexpr uint8_t DEVICE_INDEX_CREATOR = 0;

}  // namespace fit
