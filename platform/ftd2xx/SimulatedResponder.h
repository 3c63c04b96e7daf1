#pragma once

// The device behind a simulated port: it is told of every accepted write and answers by
// delivering bytes to the device, at once or later (SimulatedDevice::deliver, deliverAfter).
// A simulated head unit is one of these; tests script one with ScriptedResponder.

#include "platform/ftd2xx/CallRecord.h"

#include <cstdint>
#include <vector>

namespace ftd2xx {

class SimulatedDevice;

class SimulatedResponder {
public:
    virtual ~SimulatedResponder() = default;

    // On the writer's thread, with no lock of the device held, after the write was logged.
    virtual void onWrite(SimulatedDevice& device, const std::vector<uint8_t>& bytes) = 0;

    // Every other call that took effect on the device (open, purge, the resets, close), so that
    // a device can drop what it was about to send, for instance. Same thread rules as onWrite.
    virtual void onControl(SimulatedDevice& device, Call call);
};

}  // namespace ftd2xx
