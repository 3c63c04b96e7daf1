// One answer as a reader run received it, with the ticket of the request it answers. The run owns
// the bytes and lends them to the handler; after the frame check they hold the answer un-stuffed,
// header and payload in the first `length` bytes, which bounds every read a handler or decoder
// makes.
#pragma once

#include "device/link/RequestTicket.h"

#include <cstdint>
#include <memory>

struct ReceivedFrame {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t received = 0;  // bytes read from the driver
    uint32_t length = 0;    // header and payload bytes after the check
    RequestTicket ticket;

    const uint8_t* data() const { return bytes.get(); }
};
