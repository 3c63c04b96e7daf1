// The bytes by which the unit knows a frame on the line, and the commands of the requests it
// answers. The unit keeps its own copy, taken from the protocol rather than from the host's code,
// so that a wrong byte on either side shows as a request the other does not understand.
#pragma once

#include <cstdint>

namespace simulator {

// Every frame opens with these two; a 0x10 after them is sent twice.
constexpr uint8_t WIRE_DLE = 0x10;
constexpr uint8_t WIRE_STX = 0x02;

// The command byte of each request the unit answers; its answer repeats the byte.
enum class RequestCommand : uint8_t {
    Version = 0x00,
    FreeSpace = 0x02,
    SystemInfo = 0x03,
    UserInfo = 0x10,
    Sensors = 0x13,
    RideList = 0x20,
    RidePages = 0x21,  // ride (2), the word 0x0001, start page (2)
    PageAck = 0x22,    // page (2)
};

}  // namespace simulator
