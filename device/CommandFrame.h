// Requests to the head unit: the CommandFrame value and the builders of every request we send.
//
// A request is laid out as FrameFormat.h shows, with the attribute byte always 0x20. Stuffing:
// every 0x10 among command, attribute, length and payload is sent twice; the sum byte is sent once,
// even when it is 0x10, and nothing follows it. The acknowledgement of page 0x0010 on the wire:
//
//   10 02 22 20 02 00 10 10 00 54
//   DLE STX cmd attr len=2 page low (doubled) page high, sum 0x22+0x20+0x02+0x10+0x00 = 0x54
#pragma once

#include "device/FrameFormat.h"

#include <cstdint>
#include <vector>

// One request. Only the first `length` bytes go on the wire: the builders that work at run time
// hand over their whole working buffer, whose tail carries no meaning.
struct CommandFrame {
    uint16_t length;
    std::vector<uint8_t> bytes;

    CommandFrame(uint16_t length, std::vector<uint8_t> bytes);
};

constexpr uint8_t CMD_GET_VERSION = 0x00;
constexpr uint8_t CMD_GET_FREE_SPACE = 0x02;
constexpr uint8_t CMD_GET_SYSTEM_INFO = 0x03;
constexpr uint8_t CMD_GET_USER_INFO = 0x10;
constexpr uint8_t CMD_GET_ANT_INFO = 0x13;
constexpr uint8_t CMD_GET_RIDE_SUMMARY = 0x20;
constexpr uint8_t CMD_GET_RIDE_DETAIL = 0x21;
constexpr uint8_t CMD_RIDE_DETAIL_ACK = 0x22;

// The page number with which the device marks a ride's last page, and with which we end a transfer.
constexpr uint16_t LAST_PAGE_NUMBER = 0xFFFF;

// Largest run-time frames: every argument byte doubled.
constexpr uint16_t RIDE_DETAIL_REQUEST_MAX_SIZE = 17;
constexpr uint16_t RIDE_DETAIL_ACK_MAX_SIZE = 11;

CommandFrame buildVersionRequest();
CommandFrame buildFreeSpaceRequest();
CommandFrame buildSystemInfoRequest();
CommandFrame buildUserInfoRequest();
CommandFrame buildAntInfoRequest();
CommandFrame buildRideSummaryRequest();

// Asks for the pages of one ride (as the device numbers its rides) from startPage on.
CommandFrame buildRideDetailRequest(uint16_t ride, uint16_t startPage);
// Acknowledges a received page; the device answers with the next one.
CommandFrame buildRideDetailAck(uint16_t page);
// Ends a transfer; the device sends no answer to it.
CommandFrame buildRideDetailEndAck();
