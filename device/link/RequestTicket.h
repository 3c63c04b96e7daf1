// A ticket names one request of one request link. Each request gets a new one when it is sent; the
// reader runs of the request, the answer they hand on and every step that follows carry it, and
// the link alone judges with it whether the step still belongs to the current request.
#pragma once

#include <cstdint>

class RequestLink;

struct RequestTicket {
    const RequestLink* link = nullptr;
    uint64_t generation = 0;  // 0: no request
    uint64_t exchange = 0;    // the page call's exchange the request belongs to

    bool operator==(const RequestTicket& other) const {
        return link == other.link && generation == other.generation && exchange == other.exchange;
    }
    bool operator!=(const RequestTicket& other) const { return !(*this == other); }
};
