/*
 * Simulates one device that hands out at most one port at a time, one session per opening. Every
 * port call goes through perform, which refuses a closed session, applies any scripted failure,
 * runs the call's action and logs the outcome. Accepted writes and control calls then reach the
 * responder. Shared state (session, receive queue, failure scripts, call log and counts) sits
 * under m_mutex, which is released before the responder is called or a queue is filled. Delayed
 * deliveries run on m_timeline and carry the session that scheduled them, so they land only if
 * that same opening is still current.
 */
#include "platform/ftd2xx/SimulatedDevice.h"

#include "platform/ftd2xx/ReceiveQueue.h"
#include "platform/ftd2xx/SimulatedPort.h"
#include "platform/win32/Clock.h"
#include "platform/win32/ClockWait.h"

#include <algorithm>

namespace ftd2xx {
namespace {

// The key is built from the serial number before the serial number is moved into the record;
// reversing the order would build the key from a moved-from string.
DeviceInfo makeInfo(std::string serialNumber, std::string description, uint32_t type, uint32_t id) {
    DeviceInfo info;
    info.key = "sim:" + serialNumber;
    info.type = type;
    info.id = id;
    info.serialNumber = std::move(serialNumber);
    info.description = std::move(description);
    return info;
}

}  // namespace

SimulatedDevice::SimulatedDevice(std::string serialNumber, std::string description, uint32_t type, uint32_t id)
    : m_info(makeInfo(std::move(serialNumber), std::move(description), type, id)) {}

DeviceInfo SimulatedDevice::info() const { return m_info; }

void SimulatedDevice::setResponder(std::shared_ptr<SimulatedResponder> responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

// A task scheduled for one opening finds nothing after that port closed or a new one opened, since
// session 0 never matches and session numbers are not reused.
std::shared_ptr<ReceiveQueue> SimulatedDevice::queueOf(uint64_t session) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return session != 0 && session == m_session ? m_queue : nullptr;
}

// With no port open, m_queue is null and the bytes are dropped; the push happens outside the lock.
void SimulatedDevice::deliver(const std::vector<uint8_t>& bytes) {
    std::shared_ptr<ReceiveQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue = m_queue;
    }
    if (queue) queue->push(bytes.data(), bytes.size());
}

void SimulatedDevice::deliverAfter(double delayMs, const std::vector<uint8_t>& bytes, uint32_t chunks,
                                   double chunkGapMs) {
    uint64_t session = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        session = m_session;
    }
    // No open port or nothing to send schedules nothing, so nothing is queued for a later opening.
    if (session == 0 || bytes.empty()) return;
    // Pieces as even as they come; never more pieces than bytes, never fewer than one.
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(chunks, bytes.size()));
    const double start = win32::clockNowMs() + std::max(0.0, delayMs);
    size_t offset = 0;
    for (size_t i = 0; i < pieces; ++i) {
        // Each piece takes an even share of what remains, so the last one absorbs the remainder:
        // 10 bytes in 3 pieces give 10/3=3, then 7/2=3, then 4/1=4. A chunks value of 0 still
        // yields one piece.
        const size_t length = (bytes.size() - offset) / (pieces - i);
        std::vector<uint8_t> piece(bytes.begin() + offset, bytes.begin() + offset + length);
        offset += length;
        // Piece i is due at start + i·gap; with delay 5 and gap 2, three pieces land at now+5,
        // now+7 and now+9. The session captured here keeps a later opening from receiving them.
        m_timeline.runAt(start + i * std::max(0.0, chunkGapMs), [this, session, piece = std::move(piece)] {
            if (const auto queue = queueOf(session)) queue->push(piece.data(), piece.size());
        });
    }
}

void SimulatedDevice::signalStatusAfter(double delayMs, uint32_t eventBit) {
    uint64_t session = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        session = m_session;
    }
    if (session == 0) return;
    // The event is raised only if the scheduling session is still open when it comes due.
    m_timeline.runAt(win32::clockNowMs() + std::max(0.0, delayMs), [this, session, eventBit] {
        if (const auto queue = queueOf(session)) queue->signalStatus(eventBit);
    });
}

void SimulatedDevice::deliverReply(const SimulatedReply& reply) {
    // The status event is scheduled first and at the same delay as the first piece of data.
    if (reply.modemStatusEvent) signalStatusAfter(reply.delayMs, FT_EVENT_MODEM_STATUS);
    deliverAfter(reply.delayMs, reply.bytes, reply.chunks, reply.chunkGapMs);
}

void SimulatedDevice::failNext(Call call, FT_STATUS status, uint32_t times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Appends `times` copies after any failures already waiting, so repeated calls queue up; a
    // count of 0 adds nothing.
    m_nextFailures[call].insert(m_nextFailures[call].end(), times, status);
}

void SimulatedDevice::failEvery(Call call, FT_STATUS status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_everyFailures[call] = status;
}

void SimulatedDevice::clearFailures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextFailures.clear();
    m_everyFailures.clear();
}

// One-shot failures come before a failEvery status, and each one is consumed as it is returned.
FT_STATUS SimulatedDevice::takeFailure(Call call) {
    auto next = m_nextFailures.find(call);
    if (next != m_nextFailures.end() && !next->second.empty()) {
        const FT_STATUS status = next->second.front();
        next->second.erase(next->second.begin());
        return status;
    }
    const auto every = m_everyFailures.find(call);
    return every == m_everyFailures.end() ? FT_OK : every->second;
}

bool SimulatedDevice::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session != 0;
}

std::vector<CallRecord> SimulatedDevice::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<CallRecord>(m_calls.begin(), m_calls.end());
}

std::vector<CallRecord> SimulatedDevice::calls(Call call) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CallRecord> matching;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(matching),
                 [call](const CallRecord& record) { return record.call == call; });
    return matching;
}

// Failed writes are left out; only writes still in the capped log appear.
std::vector<std::vector<uint8_t>> SimulatedDevice::writes() const {
    std::vector<std::vector<uint8_t>> written;
    for (const CallRecord& record : calls(Call::Write)) {
        if (record.status == FT_OK) written.push_back(record.bytes);
    }
    return written;
}

// Clearing the counts restarts what waitForCalls counts from.
void SimulatedDevice::clearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_callCounts.clear();
}

bool SimulatedDevice::waitForCalls(Call call, size_t count, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A count of 0 is met at once; m_callCounts is not trimmed with the log, so long runs still
    // count every call.
    return win32::waitOnClock(m_logged, lock, timeoutMs, [&] {
        const auto counted = m_callCounts.find(call);
        return count == 0 || (counted != m_callCounts.end() && counted->second >= count);
    });
}

void SimulatedDevice::log(CallRecord record) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The count rises before the log is trimmed, so it keeps counting past CALL_LOG_LIMIT
        // while the oldest record is dropped.
        ++m_callCounts[record.call];
        m_calls.push_back(std::move(record));
        if (m_calls.size() > CALL_LOG_LIMIT) m_calls.pop_front();
    }
    // Waiters are woken after the lock is released.
    m_logged.notify_all();
}

FT_STATUS SimulatedDevice::open(std::shared_ptr<Port>& port) {
    const double now = win32::clockNowMs();
    FT_STATUS status = FT_OK;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A scripted failure is consumed and answered even when the device is already busy.
        status = takeFailure(Call::Open);
        // One opening at a time, as a device claimed by one handle cannot be claimed again.
        if (status == FT_OK && m_session != 0) status = FT_DEVICE_NOT_OPENED;
        if (status == FT_OK) {
            // Session numbers start at 1 and only increase, keeping 0 free to mean closed.
            m_session = ++m_lastSession;
            m_queue = std::make_shared<ReceiveQueue>();
            // The port keeps the device alive through shared_from_this, so the device must already
            // be owned by a shared_ptr.
            port = std::make_shared<SimulatedPort>(shared_from_this(), m_session, m_queue);
        }
    }
    // The open is logged, and the responder told, only after the lock is released.
    log(CallRecord{Call::Open, now, status, {}, {}});
    if (status == FT_OK) tellResponder(Call::Open, {});
    return status;
}

FT_STATUS SimulatedDevice::perform(uint64_t session, Call call, std::vector<uint32_t> arguments,
                                   const std::function<FT_STATUS(CallRecord&)>& action) {
    CallRecord record{call, win32::clockNowMs(), FT_OK, std::move(arguments), {}};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stale session is refused without logging and without consuming a scripted failure.
        if (session == 0 || session != m_session) return FT_INVALID_HANDLE;
        record.status = takeFailure(call);
    }
    // The action runs outside the lock, so a read waiting on the queue does not block other calls
    // or deliveries.
    if (record.status == FT_OK) record.status = action(record);
    const FT_STATUS status = record.status;
    log(std::move(record));
    return status;
}

bool SimulatedDevice::endSession(uint64_t session) {
    std::shared_ptr<ReceiveQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second end, from close and then the port's destructor, returns false and changes
        // nothing.
        if (session == 0 || session != m_session) return false;
        m_session = 0;
        // Moving the queue out leaves m_queue null, so later deliver calls drop their bytes.
        queue = std::move(m_queue);
        // What the device was still about to send goes nowhere once the port is closed.
        m_timeline.cancelAll();
    }
    // The queue is closed outside the lock.
    queue->close();
    return true;
}

void SimulatedDevice::tellResponder(Call call, const std::vector<uint8_t>& written) {
    std::shared_ptr<SimulatedResponder> responder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The responder is copied under the lock and called without it, so it may call deliver or
        // deliverAfter, which take m_mutex again.
        responder = m_responder;
    }
    if (!responder) return;
    if (call == Call::Write)
        responder->onWrite(*this, written);
    else
        responder->onControl(*this, call);
}

}  // namespace ftd2xx
