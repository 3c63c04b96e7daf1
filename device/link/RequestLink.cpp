// The request link: one request at a time, written to the head unit, its answer awaited on a
// reader thread, checked, resent on damage or silence, restarted once, and handed to the handler
// stored with the request.
//
// On unbroken silence a request is written at 0, 3 and 6 s, restarted (a fourth write) at 9 s and
// given up with ERROR_READ_FAILED at 12 s. Before the first connect answer of the plugin object's
// life the first silence ends the request with ERROR_NO_ANSWER. A damaged frame is written again at
// once and resets the write count, so damage alone never ends a request.
#include "KestovanOrvekPlugin.h"

#include "CommandFrame.h"
#include "KestovanOrvekPluginAPI.h"
#include "ptr_cast.h"

#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <new>

namespace {

// The largest answer a run reads at once. A ride page with every byte doubled is about 8 KiB;
// anything far beyond is not an answer, and the allocation must stay bounded by us, not the device.
const DWORD MAX_ANSWER_BYTES = 1u << 20;

// The request whose handler runs on this thread (0 elsewhere). A handler that goes on with the
// next request hands the mark on to it, so what the handler does later is judged by the newest
// request of its chain.
thread_local uint64_t t_handlerGeneration = 0;

class HandlerScope {
public:
    explicit HandlerScope(uint64_t generation) : m_previous(t_handlerGeneration) {
        t_handlerGeneration = generation;
    }
    ~HandlerScope() { t_handlerGeneration = m_previous; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    uint64_t m_previous;
};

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

} // namespace

bool KestovanOrvekPlugin::isCurrentLocked(uint64_t generation) const {
    return m_reading && generation == m_generation;
}

void KestovanOrvekPlugin::dropAltRequestLocked() {
    m_altRequest.clear();
    m_altRequestLength = 0;
}

KestovanOrvekPlugin::DriverCall KestovanOrvekPlugin::linkDriverCall(
    uint64_t generation, const std::function<void(FT_HANDLE)>& call) {
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!isCurrentLocked(generation)) return DriverCall::NotCurrent;
    }
    if (!m_ftHandle) return DriverCall::NoHandle;
    call(m_ftHandle);
    return DriverCall::Made;
}

FT_STATUS KestovanOrvekPlugin::callDriver(const std::function<FT_STATUS()>& call) {
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    return call();
}

FT_STATUS KestovanOrvekPlugin::closePort(FT_HANDLE handle) {
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    if (handle && handle == m_ftHandle) m_ftHandle = nullptr;
    return FT_Close(handle);
}

FT_STATUS KestovanOrvekPlugin::writeDirect(FT_HANDLE handle, const std::vector<uint8_t>& bytes,
                                           uint16_t length) {
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (t_handlerGeneration != 0 && !isCurrentLocked(t_handlerGeneration)) return FT_OTHER_ERROR;
    }
    // Only the handle the link holds is known to be open; a closed one is never used again.
    if (!handle || handle != m_ftHandle) return FT_INVALID_HANDLE;
    DWORD written = 0;
    DWORD count = std::min<DWORD>(length, static_cast<DWORD>(bytes.size()));
    return FT_Write(handle, const_cast<uint8_t*>(bytes.data()), count, &written);
}

bool KestovanOrvekPlugin::handlerRequestIsCurrent() {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    return t_handlerGeneration == 0 || isCurrentLocked(t_handlerGeneration);
}

bool KestovanOrvekPlugin::finishHandlerRequest(const std::function<void()>& finish) {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (t_handlerGeneration != 0 && !isCurrentLocked(t_handlerGeneration)) return false;
    finish();
    return true;
}

void KestovanOrvekPlugin::sendRequest(FT_HANDLE* handle, uint16_t* length,
                                      std::vector<uint8_t> bytes, ResponseHandler handler) {
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> driverLock(m_driverMutex);
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // A handler whose request was cancelled meanwhile must not start the next one.
        if (t_handlerGeneration != 0 && !isCurrentLocked(t_handlerGeneration)) return;
        m_ftHandle = handle ? *handle : nullptr;
        m_responseHandler = handler;
        size_t count = length ? *length : 0;
        m_requestLength = static_cast<uint16_t>(std::min(count, bytes.size()));
        m_request = std::move(bytes);
        // The one restart belongs to the whole exchange a page call began: a ride download's page
        // acknowledgements and its header request go on with it. Re-armed on every page, a page
        // that never arrives would restart the ride from its first page forever.
        if (t_handlerGeneration == 0) m_restarted = false;
        m_useAltRequest = false;
        m_writeCount = 0;
        m_reading = true;
        generation = ++m_generation;
        if (t_handlerGeneration != 0) t_handlerGeneration = generation;
    }
    writeRequest(generation);
}

void KestovanOrvekPlugin::setAltRequest(uint16_t* length, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (t_handlerGeneration != 0 && !isCurrentLocked(t_handlerGeneration)) return;
    size_t count = length ? *length : 0;
    m_altRequestLength = static_cast<uint16_t>(std::min(count, bytes.size()));
    m_altRequest = std::move(bytes);
}

void KestovanOrvekPlugin::stopReading() { stopReadingAnd(nullptr); }

bool KestovanOrvekPlugin::stopReadingAnd(const std::function<void()>& whileStopping) {
    // The driver lock is held from the stop to the end of the flush, and whileStopping (which
    // frees the scripting object for the next request) runs only after the flush: a new request
    // can neither write nor register its event before the purge and the reset, which would eat
    // its answer. sendRequest takes the two locks in the same order, so nobody can replace the
    // stopped request in between.
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // An error raised for a request that has since been replaced stops nothing.
        if (t_handlerGeneration != 0 && t_handlerGeneration != m_generation) return false;
        m_reading = false;
        dropAltRequestLocked();
    }
    if (m_ftHandle) {
        FT_StopInTask(m_ftHandle);
        FT_Purge(m_ftHandle, FT_PURGE_RX | FT_PURGE_TX);
        FT_RestartInTask(m_ftHandle);
        FT_ResetDevice(m_ftHandle);
    }
    if (whileStopping) {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        whileStopping();
    }
    return true;
}

void KestovanOrvekPlugin::writeRequest(uint64_t generation) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!isCurrentLocked(generation)) return;
        ++m_writeCount;
        if (m_useAltRequest && m_altRequestLength > 0)
            bytes.assign(m_altRequest.begin(), m_altRequest.begin() + m_altRequestLength);
        else
            bytes.assign(m_request.begin(), m_request.begin() + m_requestLength);
    }

    // The run's event exists and is registered before the write, so no answer can slip past it.
    HANDLE rxEvent = CreateEventW(nullptr, FALSE, FALSE, L"");
    linkDriverCall(generation, [rxEvent](FT_HANDLE handle) {
        FT_SetEventNotification(handle, RX_EVENT_MASK, rxEvent);
    });
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!isCurrentLocked(generation)) {
            CloseHandle(rxEvent);
            return;
        }
        const boost::thread::id self = boost::this_thread::get_id();
        for (auto it = m_readerThreads.begin(); it != m_readerThreads.end();) {
            if (it->get_id() != self && it->try_join_for(boost::chrono::milliseconds(0)))
                it = m_readerThreads.erase(it);
            else
                ++it;
        }
        m_rxEvent = rxEvent;
        // The run holds the plugin weakly until it starts: a thread object that held it strongly
        // would keep the plugin alive through its own member.
        KestovanOrvekPluginWeakPtr weak = FB::ptr_cast<KestovanOrvekPlugin>(shared_from_this());
        m_readerThreads.emplace_back([weak, generation, rxEvent] {
            boost::this_thread::disable_interruption noInterruption;
            KestovanOrvekPluginPtr plugin = weak.lock();
            if (!plugin) {
                CloseHandle(rxEvent);
                return;
            }
            plugin->readResponse(generation, rxEvent);
        });
    }

    FT_STATUS status = FT_INVALID_HANDLE;
    DWORD written = 0;
    const DriverCall call = linkDriverCall(generation, [&](FT_HANDLE handle) {
        status = FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    });
    if (call == DriverCall::NotCurrent) return;  // stopped meanwhile: nothing to report
    if (status == FT_OK)
        log(FB::variant_list_of("write: FT_OK, bytesWritten = ")(static_cast<uint32_t>(written)));
    else
        log(FB::variant_list_of("write: error"));
}

boost::shared_ptr<KestovanOrvekPluginAPI> KestovanOrvekPlugin::scriptingObject() {
    return FB::ptr_cast<KestovanOrvekPluginAPI>(getRootJSAPI());
}

void KestovanOrvekPlugin::readResponse(uint64_t generation, HANDLE rxEvent) {
    EventCloser closer(rxEvent);
    boost::shared_ptr<KestovanOrvekPluginAPI> api;
    try {
        api = scriptingObject();
        runReader(generation, rxEvent, api);
    } catch (...) {
        // Nothing may leave a reader thread: the request ends as a failed read instead.
        try {
            if (!api) api = scriptingObject();
            raiseIfCurrent(generation, ERROR_READ_FAILED, api, false);
        } catch (...) {
        }
    }
}

void KestovanOrvekPlugin::raiseIfCurrent(uint64_t generation, uint8_t code,
                                         const boost::shared_ptr<KestovanOrvekPluginAPI>& api,
                                         bool evenIfStopped) {
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        bool ours = evenIfStopped ? generation == m_generation : isCurrentLocked(generation);
        if (!ours) return;
    }
    if (!api) return;
    HandlerScope scope(generation);
    api->raiseError(code);
}

void KestovanOrvekPlugin::runReader(uint64_t generation, HANDLE rxEvent,
                                    const boost::shared_ptr<KestovanOrvekPluginAPI>& api) {
    if (WaitForSingleObject(rxEvent, RESPONSE_TIMEOUT_MS) != WAIT_OBJECT_0) {
        enum class Next { Nothing, NoAnswer, Resend, Restart, ReadFailed } next = Next::Nothing;
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            if (generation != m_generation) return;  // replaced: the newer request has its own run
        }
        log(FB::variant_list_of("Device not responding"));
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            if (!m_connected) {
                // Still raised for a request cancelled during this wait, unless a newer one was sent.
                if (generation == m_generation) next = Next::NoAnswer;
            } else if (!isCurrentLocked(generation)) {
                next = Next::Nothing;
            } else if (m_writeCount < MAX_WRITES) {
                m_useAltRequest = true;
                next = Next::Resend;
            } else if (!m_restarted) {
                m_restarted = true;
                next = Next::Restart;
            } else {
                next = Next::ReadFailed;
            }
        }
        switch (next) {
        case Next::NoAnswer: raiseIfCurrent(generation, ERROR_NO_ANSWER, api, true); break;
        case Next::Resend: writeRequest(generation); break;
        case Next::Restart: restartReading(generation, api); break;
        case Next::ReadFailed: raiseIfCurrent(generation, ERROR_READ_FAILED, api, false); break;
        case Next::Nothing: break;
        }
        return;
    }

    Sleep(QUEUE_POLL_MS);
    // A driver failure of the count or the read counts as nothing read: a damaged frame.
    FT_STATUS status = FT_OTHER_ERROR;
    DWORD waiting = 0;
    auto queueCount = [&] {
        status = FT_OTHER_ERROR;
        waiting = 0;
        if (linkDriverCall(generation, [&](FT_HANDLE handle) { status = FT_GetQueueStatus(handle, &waiting); }) ==
            DriverCall::NotCurrent)
            return false;
        if (status != FT_OK) waiting = 0;
        return true;
    };
    if (!queueCount()) return;

    bool rideSummary = false;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        const CommandFrame summary = buildRideSummaryRequest();
        rideSummary = m_requestLength == summary.length &&
                      std::equal(summary.bytes.begin(), summary.bytes.begin() + summary.length,
                                 m_request.begin());
    }
    if (rideSummary) {
        // The ride list trickles in; read it once the queue has held still for one pause.
        DWORD previous = 0xFFFFFFFF;
        while (status == FT_OK && waiting != previous) {
            {
                std::lock_guard<std::mutex> lock(m_linkMutex);
                if (!isCurrentLocked(generation)) return;
            }
            previous = waiting;
            Sleep(QUEUE_POLL_MS);
            if (!queueCount()) return;
            log(FB::variant_list_of("GetQueueStatus = FT_OK, rxBytes = ")(static_cast<uint32_t>(waiting))(
                ", rxBytesNow = ")(static_cast<uint32_t>(previous)));
        }
    }

    ReceivedFrame frame;
    DWORD toRead = std::min(waiting, MAX_ANSWER_BYTES);
    frame.bytes.reset(new (std::nothrow) uint8_t[toRead > 0 ? toRead : 1]);
    if (!frame.bytes) toRead = 0;
    DWORD read = 0;
    if (toRead > 0) {
        FT_STATUS readStatus = FT_OTHER_ERROR;
        if (linkDriverCall(generation, [&](FT_HANDLE handle) {
                readStatus = FT_Read(handle, frame.bytes.get(), toRead, &read);
            }) == DriverCall::NotCurrent)
            return;
        if (readStatus != FT_OK || read > toRead) read = 0;
    }
    log(FB::variant_list_of("recieved = ")(static_cast<uint32_t>(read)));
    frame.received = read;
    bool ok = frame.bytes && checkFrame(read, frame.bytes.get(), &frame.length);

    ResponseHandler handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!isCurrentLocked(generation)) return;  // stopped meanwhile: the frame is dropped
        m_writeCount = 0;
        if (ok) {
            m_useAltRequest = false;
            dropAltRequestLocked();
            handler = m_responseHandler;
        } else {
            m_useAltRequest = true;
        }
    }
    if (!ok || !handler) {
        writeRequest(generation);
        return;
    }
    HandlerScope scope(generation);
    (this->*handler)(frame);
}

void KestovanOrvekPlugin::restartReading(uint64_t generation,
                                         const boost::shared_ptr<KestovanOrvekPluginAPI>& api) {
    log(FB::variant_list_of(".......RESTART READING....... "));
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!isCurrentLocked(generation)) return;
        if (m_responseHandler == &KestovanOrvekPlugin::handleRideDetailPage && api) {
            // A ride download starts over from its first page; the encoder keeps what it has.
            api->m_nextPage = 0;
            CommandFrame first = buildRideDetailRequest(api->m_ride, 0);
            m_request = first.bytes;
            m_requestLength = first.length;
        }
        dropAltRequestLocked();
        m_useAltRequest = false;
    }
    writeRequest(generation);
}

void KestovanOrvekPlugin::joinReaderThreads() {
    std::list<boost::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        threads.swap(m_readerThreads);
    }
    const boost::thread::id self = boost::this_thread::get_id();
    for (boost::thread& thread : threads) {
        if (thread.get_id() == self)
            thread.detach();  // the last reader may release the plugin itself, at its very end
        else if (thread.joinable())
            thread.join();
    }
}
