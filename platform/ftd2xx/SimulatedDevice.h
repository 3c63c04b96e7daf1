#pragma once

// A device that exists only in this process: listed and opened like a real one once it is in
// the SimulatedDeviceRegistry. Its answers come from a SimulatedResponder; a test can also push
// bytes and status events itself, make any driver call fail, and read back every call made.
// All of it is safe from any thread: writes come from reader threads while a test scripts and
// inspects from its own.

#include "platform/ftd2xx/CallRecord.h"
#include "platform/ftd2xx/ClockScheduler.h"
#include "platform/ftd2xx/DeviceInfo.h"
#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/Port.h"
#include "platform/ftd2xx/SimulatedReply.h"
#include "platform/ftd2xx/SimulatedResponder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ftd2xx {

class ReceiveQueue;

class SimulatedDevice : public std::enable_shared_from_this<SimulatedDevice> {
public:
    SimulatedDevice(std::string serialNumber, std::string description, uint32_t type = FT_DEVICE_232R,
                    uint32_t id = 0x04036001);
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    const std::string& serialNumber() const { return m_info.serialNumber; }
    DeviceInfo info() const;

    void setResponder(std::shared_ptr<SimulatedResponder> responder);

    // Bytes from the device, now or after `delayMs` clock milliseconds, in `chunks` pieces
    // `chunkGapMs` apart. Bytes sent while no port is open, or due after the port was closed,
    // are lost, as on a real line.
    void deliver(const std::vector<uint8_t>& bytes);
    void deliverAfter(double delayMs, const std::vector<uint8_t>& bytes, uint32_t chunks = 1, double chunkGapMs = 0.0);
    void deliverReply(const SimulatedReply& reply);
    // A status change with no data: FT_EVENT_MODEM_STATUS or FT_EVENT_LINE_STATUS.
    void signalStatusAfter(double delayMs, uint32_t eventBit);

    // The next `times` calls of this kind fail with `status` and do nothing else.
    void failNext(Call call, FT_STATUS status, uint32_t times = 1);
    // Every call of this kind fails with `status` until clearFailures.
    void failEvery(Call call, FT_STATUS status);
    void clearFailures();

    // A simulated head unit may serve a browser for hours; its log keeps the latest calls only.
    static constexpr size_t CALL_LOG_LIMIT = 20000;

    bool isOpen() const;
    std::vector<CallRecord> calls() const;
    std::vector<CallRecord> calls(Call call) const;
    // The bytes of each accepted write, in order.
    std::vector<std::vector<uint8_t>> writes() const;
    void clearCalls();
    // Waits until `count` calls of this kind have been made since the last clearCalls, at most
    // `timeoutMs` clock milliseconds.
    bool waitForCalls(Call call, size_t count, uint32_t timeoutMs) const;

    // Opening, as the simulated backend does it; at most one port at a time.
    FT_STATUS open(std::shared_ptr<Port>& port);

private:
    friend class SimulatedPort;

    // Runs one driver call for the port of session `session`: refuses a call from a closed
    // session, applies a scripted failure, otherwise runs `action`, then logs the outcome.
    FT_STATUS perform(uint64_t session, Call call, std::vector<uint32_t> arguments,
                      const std::function<FT_STATUS(CallRecord&)>& action);
    // True when this ended the session, false when it had ended before.
    bool endSession(uint64_t session);
    std::shared_ptr<ReceiveQueue> queueOf(uint64_t session) const;
    void tellResponder(Call call, const std::vector<uint8_t>& written);
    // Under m_mutex: the status a scripted failure sets for this call, or FT_OK.
    FT_STATUS takeFailure(Call call);
    void log(CallRecord record);

    const DeviceInfo m_info;
    // Guards the members below but the scheduler; taken under the link's lock and the unit's lock,
    // released before the responder is called or the queue filled.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_logged;
    std::shared_ptr<SimulatedResponder> m_responder;
    std::map<Call, std::vector<FT_STATUS>> m_nextFailures;  // taken from the front
    std::map<Call, FT_STATUS> m_everyFailures;
    std::deque<CallRecord> m_calls;       // the latest CALL_LOG_LIMIT calls
    std::map<Call, size_t> m_callCounts;  // every call since the last clearCalls
    uint64_t m_session = 0;               // the open port's session; 0 while closed
    uint64_t m_lastSession = 0;
    std::shared_ptr<ReceiveQueue> m_queue;
    // Last, so it stops first: its tasks use the members above.
    ClockScheduler m_timeline;
};

}  // namespace ftd2xx
