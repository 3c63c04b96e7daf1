#include "platform/firebreath/npapi/NpapiBrowserHost.h"

#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiJSObject.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

namespace {

const char* const SHUT_DOWN_MESSAGE = "The browser host has shut down";

struct Ticket {
    NpapiBrowserHost* owner;
    boost::function<void()> call;
};

// Tickets of every instance; the browser holds only their numbers. g_ticketMutex guards them and
// the browser's asynchronous call made under it; a leaf lock, taken under the link's lock by the
// posts of its steps.
std::mutex g_ticketMutex;
std::map<uint64_t, Ticket> g_tickets;
uint64_t g_lastTicket = 0;

// Takes the owner's tickets out of the registry; the caller destroys them outside the lock.
std::vector<boost::function<void()>> withdrawTickets(NpapiBrowserHost* owner) {
    std::vector<boost::function<void()>> withdrawn;
    for (auto it = g_tickets.begin(); it != g_tickets.end();) {
        if (it->second.owner == owner) {
            withdrawn.push_back(std::move(it->second.call));
            it = g_tickets.erase(it);
        } else {
            ++it;
        }
    }
    return withdrawn;
}

}  // namespace

NpapiBrowserHost::NpapiBrowserHost(NPP instance) : m_instance(instance) {}

NpapiBrowserHost::~NpapiBrowserHost() {
    std::vector<boost::function<void()>> withdrawn;
    {
        std::lock_guard<std::mutex> lock(g_ticketMutex);
        m_callsOpen = false;
        withdrawn = withdrawTickets(this);
    }
    withdrawn.clear();
    NpapiBrowser::releaseObject(m_window);
}

FB::DOM::WindowPtr NpapiBrowserHost::getDOMWindow() {
    if (isShutDown()) throw FB::script_error(SHUT_DOWN_MESSAGE);
    if (!isMainThread()) return CallOnMainThread<FB::DOM::WindowPtr>([this] { return getDOMWindow(); });
    NPObject* window = windowObject();
    if (!window) return FB::DOM::WindowPtr();
    return boost::make_shared<FB::DOM::Window>(getJSObject(window));
}

void NpapiBrowserHost::freeRetainedObjects() {
    if (!isMainThread()) {
        // Page objects are let go of on the main thread only.
        boost::shared_ptr<FB::BrowserHost> self = shared_from_this();
        ScheduleOnMainThread([self] { self->freeRetainedObjects(); });
        return;
    }
    NpapiBrowser::releaseObject(m_window);
    m_window = nullptr;
    NpapiBrowser::drainReleases();
}

bool NpapiBrowserHost::isMainThread() const { return NpapiBrowser::isMainThread(); }

NPP NpapiBrowserHost::instance() const {
    if (isShutDown()) throw FB::script_error(SHUT_DOWN_MESSAGE);
    return m_instance;
}

FB::JSObjectPtr NpapiBrowserHost::getJSObject(NPObject* object) {
    if (!object) return FB::JSObjectPtr();
    auto found = m_wrappers.find(object);
    if (found != m_wrappers.end()) {
        if (FB::JSObjectPtr alive = found->second.lock()) return alive;
    }
    auto self = boost::static_pointer_cast<NpapiBrowserHost>(shared_from_this());
    FB::JSObjectPtr wrapper = boost::make_shared<NpapiJSObject>(self, object);
    m_wrappers[object] = wrapper;
    if (m_wrappers.size() > 2 * m_wrappersSwept + 16) {
        for (auto it = m_wrappers.begin(); it != m_wrappers.end();)
            it = it->second.expired() ? m_wrappers.erase(it) : std::next(it);
        m_wrappersSwept = m_wrappers.size();
    }
    return wrapper;
}

NPObject* NpapiBrowserHost::windowObject() {
    if (m_window || isShutDown()) return m_window;
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    NPObject* window = nullptr;
    if (funcs.getvalue && funcs.getvalue(m_instance, NPNVWindowNPObject, &window) == NPERR_NO_ERROR)
        m_window = window;  // the browser handed over one reference: the host keeps it
    return m_window;
}

bool NpapiBrowserHost::postToMainThread(const boost::function<void()>& call) {
    std::lock_guard<std::mutex> lock(g_ticketMutex);
    if (!m_callsOpen) return false;
    const uint64_t number = ++g_lastTicket;
    g_tickets[number] = Ticket{this, call};
    // Queued under the lock, so shutdown cannot slip between the test above and the browser call.
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
    if (NpapiBrowser::asyncCall(m_instance, &NpapiBrowserHost::runTicket, data)) return true;
    g_tickets.erase(number);
    return false;
}

void NpapiBrowserHost::runTicket(void* data) {
    NpapiBrowser::drainReleases();
    const uint64_t number = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
    boost::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(g_ticketMutex);
        auto found = g_tickets.find(number);
        if (found == g_tickets.end()) return;  // withdrawn: its instance is gone
        call = std::move(found->second.call);
        g_tickets.erase(found);
    }
    try {
        call();
    } catch (...) {
        // The browser's event loop is no place for an error of ours.
    }
}

void NpapiBrowserHost::onShutdown() {
    std::vector<boost::function<void()>> withdrawn;
    {
        std::lock_guard<std::mutex> lock(g_ticketMutex);
        m_callsOpen = false;
        withdrawn = withdrawTickets(this);
    }
    withdrawn.clear();
    m_wrappers.clear();
    if (isMainThread()) {
        NpapiBrowser::releaseObject(m_window);
        m_window = nullptr;
    }
}
