// The request link: one request at a time, written to the head unit, its answer awaited on a
// reader thread, checked, resent on damage or silence, restarted once, and handed to the handler
// stored with the request. LinkPolicy.h holds the rules; this class runs them.
//
// Tickets. Every request gets a RequestTicket. Its reader runs, the ReceivedFrame they hand on and
// every step of its handler carry the ticket; commitIfCurrent is the one place that decides
// whether a step still belongs to the current request, and it lets the step change state or fire
// a report under the link's lock, so that a cancel or a newer request cannot slip in between the
// check and the change. A run of a stopped or replaced request makes no driver call, write, error
// or handler call (except ERROR_NO_ANSWER, see LinkPolicy.h).
//
// Threads and the lock. The browser's main thread sends requests, stops the link and shuts it
// down; one reader thread per write waits for the answer and runs the handler. One mutex guards
// the link's state and every driver call on the link's handle (callDriver and closePort give the
// owner's own driver calls the same lock). It is never held across a wait, a pause, a log line or
// a handler; what runs under it (commits, stop callbacks, restart callbacks) must not block or take
// the link's lock again. Lock order, wherever two are held: the link's lock first, then the
// browser host's queue, which a step under the lock may post to. What runs under the lock is
// handed a LinkLock, which only the link makes: a function that needs the lock takes one, so the
// compiler refuses a call from anywhere but a step the link runs under its lock (LinkLock below
// says what that proves and what it does not).
#pragma once

#include "device/CommandFrame.h"
#include "device/link/LinkPolicy.h"
#include "device/link/ReceivedFrame.h"
#include "device/link/RequestTicket.h"
#include "platform/firebreath/variant.h"
#include "platform/ftd2xx/ftd2xx.h"
#include "platform/win32/windows.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

const DWORD RESPONSE_TIMEOUT_MS = 3000;
const DWORD QUEUE_POLL_MS = 1000;
const DWORD RX_EVENT_MASK = FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS | FT_EVENT_LINE_STATUS;
const uint8_t ERROR_NO_ANSWER = 1;
const uint8_t ERROR_READ_FAILED = 2;

// Proof that the link's lock is held, as far as the compiler can check it. RequestLink makes one
// right after each lock it takes and hands it, by reference, to what runs under that hold.
//
// What the compiler enforces: only RequestLink's own members make a LinkLock. Its one constructor
// is private and user-provided, so the class is no aggregate and braces do not get past it:
// `LinkLock()`, `LinkLock{}` and `f({})` for a `const LinkLock&` parameter do not compile anywhere
// else, and a LinkLock can be neither copied nor moved. So a function that takes a `const LinkLock&`
// can only be reached from a step the link runs, or from code such a step hands the reference to.
//
// What the checks below the class prove: that LinkLock is no aggregate, has no public default
// constructor, is made neither by `LinkLock{}` nor by `{}` for a `const LinkLock&` parameter, and
// can be neither copied nor moved. Nothing more: another friend added to the class, a public static
// function that returns a LinkLock, or another public constructor (one that takes an argument) still
// compiles, passes every check and lets any code make one. The class is kept as it is by review.
//
// What it does not prove: that the lock is still held when the reference is used (a step that keeps
// the reference, or a pointer to it, past its return or hands it to another thread holds a proof of
// nothing), whose link's lock it is (every RequestLink makes them), or that the link made it under
// its lock at all. A reference forged by a cast is undefined behaviour the compiler does not catch.
// Those rest on review: a step uses its LinkLock only while it runs, and RequestLink makes one only
// beside a lock_guard on its mutex.
class LinkLock {
public:
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;

private:
    friend class RequestLink;
    LinkLock() {}  // user-provided: `= default` would leave an aggregate, which `{}` makes anywhere
};

namespace linklockcheck {
// Whether braces make a T outside its friends: `T{}`, and `{}` given for a `const T&` parameter.
template <class T, class = void>
struct MadeFromBraces : std::false_type {};
template <class T>
struct MadeFromBraces<T, std::void_t<decltype(T{})>> : std::true_type {};
template <class T>
void take(const T&);
template <class T, class = void>
struct PassedAsBraces : std::false_type {};
template <class T>
struct PassedAsBraces<T, std::void_t<decltype(take<T>({}))>> : std::true_type {};
}  // namespace linklockcheck

static_assert(!std::is_aggregate<LinkLock>::value, "an aggregate LinkLock is made by `{}` anywhere");
static_assert(!std::is_default_constructible<LinkLock>::value, "only RequestLink may make a LinkLock");
static_assert(!linklockcheck::MadeFromBraces<LinkLock>::value, "`LinkLock{}` must not compile outside the link");
static_assert(!linklockcheck::PassedAsBraces<LinkLock>::value, "`f({})` must not make a LinkLock");
static_assert(!std::is_copy_constructible<LinkLock>::value && !std::is_move_constructible<LinkLock>::value,
              "a LinkLock must not be copied or moved out of the step it was handed to");

// A step run under the link's lock.
typedef std::function<void(const LinkLock& lock)> LockedStep;

// What the link needs of the object it belongs to.
//
// | method     | called on          | under           | may block                                 |
// |------------|--------------------|-----------------|-------------------------------------------|
// | linkFailed | a reader thread    | the link's lock | no: no wait, no log line, no call of the  |
// |            |                    |                 | link (its lock is held)                   |
// | linkLog    | the main thread or | no lock         | yes: it may wait until the main thread    |
// |            | a reader thread    |                 | has written the line                      |
class RequestLinkOwner {
public:
    virtual ~RequestLinkOwner() = default;
    // The ticket's request has ended with this error (ERROR_NO_ANSWER or ERROR_READ_FAILED): the link
    // is stopped and the device flushed. Called on the reader thread under the link's lock, so that
    // the owner judges the failure against its own request before a newer one can start; it must
    // not block, log or call the link (it may queue work for the main thread).
    virtual void linkFailed(const RequestTicket& ticket, uint8_t code, const LinkLock& lock) = 0;
    // One debug line, as a list of parts. Called with no lock held, on the thread that wrote the
    // request (the main thread for a page call's first write) or on a reader thread; it may wait
    // for another thread.
    virtual void linkLog(const FB::VariantList& parts) = 0;
};

// What one request does with its outcomes, given by its sender.
struct RequestHandlers {
    // The response handler: finishes the request on the reader thread with its checked answer.
    std::function<void(const ReceivedFrame& frame)> answer;
    // The request the exchange's restart writes in its place (none: the request itself). Called
    // under the link's lock, only while the request is current.
    std::function<std::optional<CommandFrame>(const LinkLock& lock)> restart;
};

class RequestLink {
public:
    explicit RequestLink(RequestLinkOwner& owner);
    // Joins every reader run, but the one on the calling thread, which is at its very end.
    ~RequestLink();
    RequestLink(const RequestLink&) = delete;
    RequestLink& operator=(const RequestLink&) = delete;

    // While set, each reader run holds the owner's life through this for as long as it runs; a run
    // that starts after the owner is gone ends at once.
    void setOwnerLife(const boost::weak_ptr<void>& life);

    // Stores the request (the first `length` bytes of `bytes`, to `handle`) and writes it; a reader
    // run then awaits the answer. A request sent by a page call begins an exchange of its own, with
    // its own restart. `sent` runs under the same hold of the lock that makes the request current:
    // the owner learns which of its requests the link holds before any step of the run can ask.
    RequestTicket send(FT_HANDLE handle, uint16_t length, std::vector<uint8_t> bytes, RequestHandlers handlers,
                       const LockedStep& sent = nullptr);
    // The next request of the exchange that `from` belongs to, sent by a step of `from`; it shares
    // the exchange's one restart. Nothing is sent once `from` is no longer current. `afterWrite`
    // runs under the link's lock once the request has been written, if its exchange still runs
    // (neither stopped nor replaced by a page call's request): a report that follows the write
    // (a ride page's progress) is not lost when the next step of the same exchange came first.
    // The link knows nothing of the owner's final reports: `afterWrite` judges those itself.
    std::optional<RequestTicket> sendNext(const RequestTicket& from, FT_HANDLE handle, uint16_t length,
                                          std::vector<uint8_t> bytes, RequestHandlers handlers,
                                          const LockedStep& afterWrite = nullptr);
    // The request that resends of `from`'s request write in its place; false when `from` is stale.
    bool setAltRequest(const RequestTicket& from, uint16_t length, std::vector<uint8_t> bytes);

    // Runs `commit` under the link's lock if the ticket's request is current (sent, neither stopped
    // nor replaced); the answer says whether it ran.
    bool commitIfCurrent(const RequestTicket& ticket, const LockedStep& commit);
    // Ends the ticket's request and flushes the device, then runs `afterFlush` under the link's
    // lock. Only a current request is stopped: false, with no flush and no `afterFlush`, when the
    // ticket's request has been stopped already or replaced by a newer one.
    bool stop(const RequestTicket& ticket, const LockedStep& afterFlush);
    // The same for whatever request is current, for the page's own calls; with none current the
    // device is still flushed and `afterFlush` still runs.
    void stopCurrent(const LockedStep& afterFlush);
    // Runs `step` under the link's lock, whatever request runs: for the owner's state that the
    // commits guard too, when the main thread reads or ends it.
    void underLock(const LockedStep& step);
    // Stops the link for good and joins every reader run: each ends with its current wait or pause.
    void shutdown();

    // The owner's driver calls, under the link's lock. closePort also marks the link's copy of the
    // handle invalid: a closed handle is never given to the driver again.
    FT_STATUS callDriver(const std::function<FT_STATUS()>& call);
    FT_STATUS closePort(FT_HANDLE handle);
    // Writes bytes outside the request cycle (no answer awaited) while `from` is current, and only
    // to the handle the link holds.
    FT_STATUS writeDirect(const RequestTicket& from, FT_HANDLE handle, const std::vector<uint8_t>& bytes,
                          uint16_t length);

    // A connect answer has arrived: from now on silence is resent rather than ERROR_NO_ANSWER.
    void markConnected();
    bool connected() const;

private:
    RequestTicket sendLocked(const LinkLock& lock, FT_HANDLE handle, uint16_t length, std::vector<uint8_t> bytes,
                             RequestHandlers handlers, bool newExchange);
    bool isCurrentLocked(const LinkLock& lock, const RequestTicket& ticket) const;
    bool isLatestLocked(const LinkLock& lock, const RequestTicket& ticket) const;
    void flushLocked(const LinkLock& lock);
    bool endLocked(const LinkLock& lock, bool ours, const LockedStep& afterFlush);
    void dropAltRequestLocked(const LinkLock& lock);

    // The reader side: one write and the run it starts.
    void writeRequest(const RequestTicket& ticket);
    void readResponse(const RequestTicket& ticket, HANDLE rxEvent);
    void runReader(const RequestTicket& ticket, HANDLE rxEvent);
    std::optional<RunOutcome> readAnswer(const RequestTicket& ticket, ReceivedFrame& frame);
    bool queueCount(const RequestTicket& ticket, FT_STATUS& status, DWORD& waiting);
    void restartReading(const RequestTicket& ticket);
    void raise(const RequestTicket& ticket, uint8_t code);
    void joinReaderThreads();
    // A driver call on the link's handle for the ticket's run: none when the request is no longer
    // current (the run then ends) or the handle is invalid (the call counts as failed).
    enum class DriverCall { Made, NotCurrent, NoHandle };
    DriverCall linkDriverCall(const RequestTicket& ticket, const std::function<void(FT_HANDLE)>& call);

    RequestLinkOwner& m_owner;
    std::atomic<bool> m_connected{false};  // read by the owner's reports, which run under the lock

    // Under m_mutex.
    boost::weak_ptr<void> m_ownerLife;
    bool m_ownerLifeSet = false;
    FT_HANDLE m_ftHandle = nullptr;  // null once closed
    RequestHandlers m_handlers;
    std::vector<uint8_t> m_request;
    std::vector<uint8_t> m_altRequest;
    uint16_t m_requestLength = 0;
    uint16_t m_altRequestLength = 0;
    LinkCounters m_counters;
    bool m_reading = false;
    uint64_t m_generation = 0;  // of the current request
    uint64_t m_exchange = 0;    // of the current request
    // Every run not yet joined; the last is the latest. The threads are the link's own business:
    // their header stays out of the many files that include this one.
    struct ReaderThreads;
    std::unique_ptr<ReaderThreads> m_readerThreads;

    // Guards the members marked "Under m_mutex" and every driver call on the link's handle. Taken
    // with no other lock held but the owner's while it makes its scripting object (the plugin
    // object's root mutex around setOwnerLife); steps under it may post to the browser host's queue.
    mutable std::mutex m_mutex;
};
