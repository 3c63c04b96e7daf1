#include "device/link/RequestLink.h"

#include "device/FrameCheck.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <list>
#include <new>

namespace {

// The largest answer a run reads at once. A ride page with every byte doubled is about 8 KiB;
// anything far beyond is not an answer, and the allocation must stay bounded by us, not the device.
const DWORD MAX_ANSWER_BYTES = 1u << 20;

class EventCloser {
public:
    explicit EventCloser(HANDLE event) : m_event(event) {}
    ~EventCloser() {
        if (m_event) CloseHandle(m_event);
    }
    EventCloser(const EventCloser&) = delete;
    EventCloser& operator=(const EventCloser&) = delete;

private:
    HANDLE m_event;
};

}  // namespace

struct RequestLink::ReaderThreads {
    std::list<boost::thread> runs;
};

RequestLink::RequestLink(RequestLinkOwner& owner)
    : m_owner(owner), m_readerThreads(std::make_unique<ReaderThreads>()) {}

RequestLink::~RequestLink() { joinReaderThreads(); }

void RequestLink::setOwnerLife(const boost::weak_ptr<void>& life) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownerLife = life;
    m_ownerLifeSet = true;
}

// --- State of the current request ---------------------------------------------------------------

bool RequestLink::isLatestLocked(const LinkLock&, const RequestTicket& ticket) const {
    return ticket.link == this && ticket.generation != 0 && ticket.generation == m_generation;
}

bool RequestLink::isCurrentLocked(const LinkLock& held, const RequestTicket& ticket) const {
    return m_reading && isLatestLocked(held, ticket);
}

void RequestLink::dropAltRequestLocked(const LinkLock&) {
    m_altRequest.clear();
    m_altRequestLength = 0;
}

RequestTicket RequestLink::sendLocked(const LinkLock&, FT_HANDLE handle, uint16_t length, std::vector<uint8_t> bytes,
                                      RequestHandlers handlers, bool newExchange) {
    m_ftHandle = handle;
    m_handlers = std::move(handlers);
    m_requestLength = static_cast<uint16_t>(std::min<size_t>(length, bytes.size()));
    m_request = std::move(bytes);
    // The one restart belongs to the whole exchange a page call began: a ride download's page
    // acknowledgements and its header request go on with it. Re-armed on every page, a page that
    // never arrives would restart the ride from its first page forever.
    if (newExchange) {
        m_counters.restarted = false;
        ++m_exchange;
    }
    m_counters.useAltRequest = false;
    m_counters.writeCount = 0;
    m_reading = true;
    return RequestTicket{this, ++m_generation, m_exchange};
}

RequestTicket RequestLink::send(FT_HANDLE handle, uint16_t length, std::vector<uint8_t> bytes, RequestHandlers handlers,
                                const LockedStep& sent) {
    RequestTicket ticket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        ticket = sendLocked(held, handle, length, std::move(bytes), std::move(handlers), true);
        if (sent) sent(held);
    }
    writeRequest(ticket);
    return ticket;
}

std::optional<RequestTicket> RequestLink::sendNext(const RequestTicket& from, FT_HANDLE handle, uint16_t length,
                                                   std::vector<uint8_t> bytes, RequestHandlers handlers,
                                                   const LockedStep& afterWrite) {
    RequestTicket ticket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        // A step whose request was cancelled meanwhile must not start the next one.
        if (!isCurrentLocked(held, from)) return std::nullopt;
        ticket = sendLocked(held, handle, length, std::move(bytes), std::move(handlers), false);
    }
    writeRequest(ticket);
    if (afterWrite) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        if (m_reading && ticket.exchange == m_exchange) afterWrite(held);
    }
    return ticket;
}

bool RequestLink::setAltRequest(const RequestTicket& from, uint16_t length, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    if (!isCurrentLocked(held, from)) return false;
    m_altRequestLength = static_cast<uint16_t>(std::min<size_t>(length, bytes.size()));
    m_altRequest = std::move(bytes);
    return true;
}

bool RequestLink::commitIfCurrent(const RequestTicket& ticket, const LockedStep& commit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    if (!isCurrentLocked(held, ticket)) return false;
    if (commit) commit(held);
    return true;
}

void RequestLink::flushLocked(const LinkLock&) {
    if (!m_ftHandle) return;
    FT_StopInTask(m_ftHandle);
    FT_Purge(m_ftHandle, FT_PURGE_RX | FT_PURGE_TX);
    FT_RestartInTask(m_ftHandle);
    FT_ResetDevice(m_ftHandle);
}

bool RequestLink::endLocked(const LinkLock& held, bool ours, const LockedStep& afterFlush) {
    if (!ours) return false;
    m_reading = false;
    dropAltRequestLocked(held);
    // The flush comes before afterFlush frees the owner for its next request, and all of it under
    // the one lock: a new request can neither write nor register its event before the purge and
    // the reset, which would eat its answer.
    flushLocked(held);
    if (afterFlush) afterFlush(held);
    return true;
}

bool RequestLink::stop(const RequestTicket& ticket, const LockedStep& afterFlush) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    return endLocked(held, isCurrentLocked(held, ticket), afterFlush);
}

void RequestLink::stopCurrent(const LockedStep& afterFlush) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    endLocked(held, true, afterFlush);
}

void RequestLink::underLock(const LockedStep& step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    step(held);
}

void RequestLink::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        endLocked(held, true, nullptr);
    }
    joinReaderThreads();
}

// --- The owner's driver calls -------------------------------------------------------------------

FT_STATUS RequestLink::callDriver(const std::function<FT_STATUS()>& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return call();
}

FT_STATUS RequestLink::closePort(FT_HANDLE handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle && handle == m_ftHandle) m_ftHandle = nullptr;
    return FT_Close(handle);
}

FT_STATUS RequestLink::writeDirect(const RequestTicket& from, FT_HANDLE handle, const std::vector<uint8_t>& bytes,
                                   uint16_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    if (!isCurrentLocked(held, from)) return FT_OTHER_ERROR;
    // Only the handle the link holds is known to be open; a closed one is never used again.
    if (!handle || handle != m_ftHandle) return FT_INVALID_HANDLE;
    DWORD written = 0;
    const DWORD count = std::min<DWORD>(length, static_cast<DWORD>(bytes.size()));
    return FT_Write(handle, const_cast<uint8_t*>(bytes.data()), count, &written);
}

void RequestLink::markConnected() { m_connected = true; }

bool RequestLink::connected() const { return m_connected; }

RequestLink::DriverCall RequestLink::linkDriverCall(const RequestTicket& ticket,
                                                    const std::function<void(FT_HANDLE)>& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    if (!isCurrentLocked(held, ticket)) return DriverCall::NotCurrent;
    if (!m_ftHandle) return DriverCall::NoHandle;
    call(m_ftHandle);
    return DriverCall::Made;
}

// --- The reader side ----------------------------------------------------------------------------

void RequestLink::writeRequest(const RequestTicket& ticket) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        if (!isCurrentLocked(held, ticket)) return;
        ++m_counters.writeCount;
        if (m_counters.useAltRequest && m_altRequestLength > 0)
            bytes.assign(m_altRequest.begin(), m_altRequest.begin() + m_altRequestLength);
        else
            bytes.assign(m_request.begin(), m_request.begin() + m_requestLength);
    }

    // The run's event exists and is registered before the write, so no answer can slip past it.
    HANDLE rxEvent = CreateEventW(nullptr, FALSE, FALSE, L"");
    linkDriverCall(ticket, [rxEvent](FT_HANDLE handle) { FT_SetEventNotification(handle, RX_EVENT_MASK, rxEvent); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        if (!isCurrentLocked(held, ticket)) {
            CloseHandle(rxEvent);
            return;
        }
        const boost::thread::id self = boost::this_thread::get_id();
        for (auto it = m_readerThreads->runs.begin(); it != m_readerThreads->runs.end();) {
            if (it->get_id() != self && it->try_join_for(boost::chrono::milliseconds(0)))
                it = m_readerThreads->runs.erase(it);
            else
                ++it;
        }
        // The run holds its owner's life weakly until it starts: a thread object that held it
        // strongly would keep the owner alive through its own member.
        const boost::weak_ptr<void> life = m_ownerLife;
        const bool lifeSet = m_ownerLifeSet;
        m_readerThreads->runs.emplace_back([this, life, lifeSet, ticket, rxEvent] {
            boost::shared_ptr<void> owner = life.lock();
            if (lifeSet && !owner) {
                CloseHandle(rxEvent);
                return;
            }
            readResponse(ticket, rxEvent);
        });
    }

    FT_STATUS status = FT_INVALID_HANDLE;
    DWORD written = 0;
    const DriverCall call = linkDriverCall(ticket, [&](FT_HANDLE handle) {
        status = FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    });
    if (call == DriverCall::NotCurrent) return;  // stopped meanwhile: nothing to report
    if (status == FT_OK)
        m_owner.linkLog(FB::variant_list_of("write: FT_OK, bytesWritten = ")(static_cast<uint32_t>(written)));
    else
        m_owner.linkLog(FB::variant_list_of("write: error"));
}

void RequestLink::readResponse(const RequestTicket& ticket, HANDLE rxEvent) {
    EventCloser closer(rxEvent);
    try {
        runReader(ticket, rxEvent);
    } catch (...) {
        // Nothing may leave a reader thread: the request ends as a failed read instead.
        try {
            raise(ticket, ERROR_READ_FAILED);
        } catch (...) {
        }
    }
}

void RequestLink::raise(const RequestTicket& ticket, uint8_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LinkLock held;
    // No answer is still told for a request stopped during its first wait, unless a newer one
    // was sent; a failed read only for the current request.
    const bool ours = code == ERROR_NO_ANSWER ? isLatestLocked(held, ticket) : isCurrentLocked(held, ticket);
    endLocked(held, ours, [&](const LinkLock& locked) { m_owner.linkFailed(ticket, code, locked); });
}

void RequestLink::runReader(const RequestTicket& ticket, HANDLE rxEvent) {
    RunOutcome outcome = RunOutcome::Silence;
    ReceivedFrame frame;
    frame.ticket = ticket;
    if (WaitForSingleObject(rxEvent, RESPONSE_TIMEOUT_MS) == WAIT_OBJECT_0) {
        Sleep(QUEUE_POLL_MS);
        const std::optional<RunOutcome> read = readAnswer(ticket, frame);
        if (!read) return;  // stopped meanwhile: nothing was read
        outcome = *read;
    }

    RunDecision decision{RunStep::Ignore, LinkCounters()};
    RequestHandlers handlers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        LinkFacts facts;
        facts.latest = isLatestLocked(held, ticket);
        facts.reading = m_reading;
        facts.connected = m_connected;
        facts.counters = m_counters;
        decision = decideRunStep(outcome, facts);
        if (decision.step != RunStep::Ignore) m_counters = decision.counters;
        if (decision.step == RunStep::Handle) {
            dropAltRequestLocked(held);
            handlers = m_handlers;
        }
    }
    if (logsSilence(outcome, decision.step)) m_owner.linkLog(FB::variant_list_of("Device not responding"));

    switch (decision.step) {
    case RunStep::Ignore:
    case RunStep::Drop: return;
    case RunStep::NoAnswer: raise(ticket, ERROR_NO_ANSWER); return;
    case RunStep::ReadFailed: raise(ticket, ERROR_READ_FAILED); return;
    case RunStep::Resend: writeRequest(ticket); return;
    case RunStep::Restart: restartReading(ticket); return;
    case RunStep::Handle:
        if (handlers.answer)
            handlers.answer(frame);
        else
            writeRequest(ticket);
        return;
    }
}

bool RequestLink::queueCount(const RequestTicket& ticket, FT_STATUS& status, DWORD& waiting) {
    status = FT_OTHER_ERROR;
    waiting = 0;
    if (linkDriverCall(ticket, [&](FT_HANDLE handle) { status = FT_GetQueueStatus(handle, &waiting); }) ==
        DriverCall::NotCurrent)
        return false;
    // A driver failure of the count counts as nothing waiting: a damaged frame.
    if (status != FT_OK) waiting = 0;
    return true;
}

std::optional<RunOutcome> RequestLink::readAnswer(const RequestTicket& ticket, ReceivedFrame& frame) {
    FT_STATUS status = FT_OTHER_ERROR;
    DWORD waiting = 0;
    if (!queueCount(ticket, status, waiting)) return std::nullopt;

    bool rideSummary = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CommandFrame summary = buildRideSummaryRequest();
        rideSummary = m_requestLength == summary.length &&
                      std::equal(summary.bytes.begin(), summary.bytes.begin() + summary.length, m_request.begin());
    }
    if (rideSummary) {
        // The ride list trickles in; read it once the queue has held still for one pause.
        DWORD previous = 0xFFFFFFFF;
        while (status == FT_OK && waiting != previous) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const LinkLock held;
                if (!isCurrentLocked(held, ticket)) return std::nullopt;
            }
            previous = waiting;
            Sleep(QUEUE_POLL_MS);
            if (!queueCount(ticket, status, waiting)) return std::nullopt;
            m_owner.linkLog(FB::variant_list_of("GetQueueStatus = FT_OK, rxBytes = ")(static_cast<uint32_t>(waiting))(
                ", rxBytesNow = ")(static_cast<uint32_t>(previous)));
        }
    }

    DWORD toRead = std::min(waiting, MAX_ANSWER_BYTES);
    frame.bytes.reset(new (std::nothrow) uint8_t[toRead > 0 ? toRead : 1]);
    if (!frame.bytes) toRead = 0;
    DWORD read = 0;
    if (toRead > 0) {
        FT_STATUS readStatus = FT_OTHER_ERROR;
        if (linkDriverCall(ticket, [&](FT_HANDLE handle) {
                readStatus = FT_Read(handle, frame.bytes.get(), toRead, &read);
            }) == DriverCall::NotCurrent)
            return std::nullopt;
        // A failed read counts as nothing read: a damaged frame.
        if (readStatus != FT_OK || read > toRead) read = 0;
    }
    m_owner.linkLog(FB::variant_list_of("recieved = ")(static_cast<uint32_t>(read)));
    frame.received = read;
    const bool ok = frame.bytes && checkAnswerFrame(read, frame.bytes.get(), &frame.length,
                                                    [this](const FB::VariantList& parts) { m_owner.linkLog(parts); });
    return ok ? RunOutcome::GoodFrame : RunOutcome::DamagedFrame;
}

void RequestLink::restartReading(const RequestTicket& ticket) {
    m_owner.linkLog(FB::variant_list_of(".......RESTART READING....... "));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const LinkLock held;
        if (!isCurrentLocked(held, ticket)) return;
        // A ride download starts over from its first page; any other request is written again.
        if (m_handlers.restart) {
            if (std::optional<CommandFrame> first = m_handlers.restart(held)) {
                m_requestLength = static_cast<uint16_t>(std::min<size_t>(first->length, first->bytes.size()));
                m_request = std::move(first->bytes);
            }
        }
        dropAltRequestLocked(held);
    }
    writeRequest(ticket);
}

void RequestLink::joinReaderThreads() {
    std::list<boost::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_readerThreads->runs);
    }
    const boost::thread::id self = boost::this_thread::get_id();
    for (boost::thread& thread : threads) {
        if (thread.get_id() == self)
            thread.detach();  // the last reader may release the owner itself, at its very end
        else if (thread.joinable())
            thread.join();
    }
}
