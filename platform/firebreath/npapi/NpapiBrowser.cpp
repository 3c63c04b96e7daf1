/*
 * Holds a zeroed, size-limited copy of the browser's function table and wraps each browser call,
 * so a missing entry gives a null, empty or false result instead of a call. The thread that sets
 * the module up is recorded as the main thread. releaseObject on any other thread parks the
 * pointer in a list guarded by g_mutex, and drainReleases, run on the main thread, swaps that list
 * out and releases each entry. uninstall drops the parked pointers and zeroes the table, so later
 * calls become no-ops.
 */
#include "platform/firebreath/npapi/NpapiBrowser.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Zero-initialized at namespace scope, so every entry reads as absent until install copies a table
// in.
NPNetscapeFuncs g_funcs;
// Guards the main thread's id and the parked releases; nothing is taken under it. Taken under no
// other lock but PluginCore's root mutex, when a plugin object lets go of its scripting object's
// last reference there and the scripting object's listeners let go of their page objects.
std::mutex g_mutex;
// A default-constructed id equals no thread's id, so until setMainThread runs isMainThread is
// false everywhere and every release is parked.
std::thread::id g_mainThread;
// Each entry is one reference still owed to the browser.
std::vector<NPObject*> g_parkedReleases;

}  // namespace

void NpapiBrowser::install(const NPNetscapeFuncs& funcs) {
    // Zeroing first keeps entries past the browser's size null. If the browser reports fewer bytes
    // than this struct holds, the remaining entries stay absent.
    std::memset(&g_funcs, 0, sizeof g_funcs);
    std::memcpy(&g_funcs, &funcs, std::min<size_t>(funcs.size, sizeof g_funcs));
}

void NpapiBrowser::uninstall() {
    {
        // The browser is going away: parked releases can no longer be made.
        std::lock_guard<std::mutex> lock(g_mutex);
        // Pointers are dropped without a release call, because the table is about to be zeroed.
        g_parkedReleases.clear();
    }
    std::memset(&g_funcs, 0, sizeof g_funcs);
}

const NPNetscapeFuncs& NpapiBrowser::funcs() { return g_funcs; }

void NpapiBrowser::setMainThread() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mainThread = std::this_thread::get_id();
}

bool NpapiBrowser::isMainThread() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_mainThread == std::this_thread::get_id();
}

NPIdentifier NpapiBrowser::stringIdentifier(const std::string& name) {
    return g_funcs.getstringidentifier ? g_funcs.getstringidentifier(name.c_str()) : nullptr;
}

NPIdentifier NpapiBrowser::intIdentifier(int32_t index) {
    return g_funcs.getintidentifier ? g_funcs.getintidentifier(index) : nullptr;
}

std::string NpapiBrowser::identifierName(NPIdentifier identifier) {
    if (!identifier || !g_funcs.identifierisstring) return std::string();
    // An integer identifier is rendered as its decimal text, for example 3 becomes "3".
    if (!g_funcs.identifierisstring(identifier))
        return g_funcs.intfromidentifier ? std::to_string(g_funcs.intfromidentifier(identifier)) : "";
    if (!g_funcs.utf8fromidentifier) return std::string();
    NPUTF8* text = g_funcs.utf8fromidentifier(identifier);
    if (!text) return std::string();
    std::string name(text);
    // The browser allocated the text, so it is freed through memfree once it has been copied into
    // name.
    freeMemory(text);
    return name;
}

NPObject* NpapiBrowser::retainObject(NPObject* object) {
    if (object && g_funcs.retainobject) g_funcs.retainobject(object);
    return object;
}

void NpapiBrowser::releaseObject(NPObject* object) {
    if (!object) return;
    // The pointer is kept, not released, until a main-thread drainReleases picks it up.
    if (!isMainThread()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_parkedReleases.push_back(object);
        return;
    }
    if (g_funcs.releaseobject) g_funcs.releaseobject(object);
}

void NpapiBrowser::drainReleases() {
    if (!isMainThread()) return;
    std::vector<NPObject*> parked;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Swapping under the lock and releasing outside it is required: releaseObject calls
        // isMainThread, which takes g_mutex again, and std::mutex is not recursive.
        parked.swap(g_parkedReleases);
    }
    for (NPObject* object : parked) releaseObject(object);
}

void NpapiBrowser::releaseVariant(NPVariant& value) {
    if (value.type == NPVariantType_Object) {
        releaseObject(value.value.objectValue);
    } else if (value.type == NPVariantType_String) {
        freeMemory(const_cast<NPUTF8*>(value.value.stringValue.UTF8Characters));
    }
    // Resetting to void makes a second releaseVariant on the same value do nothing.
    value.type = NPVariantType_Void;
    value.value.objectValue = nullptr;
}

char* NpapiBrowser::copyText(const std::string& text) {
    // The size plus the terminator must fit in uint32_t, so text of UINT32_MAX bytes or more is
    // refused.
    if (!g_funcs.memalloc || text.size() >= UINT32_MAX) return nullptr;
    char* copy = static_cast<char*>(g_funcs.memalloc(static_cast<uint32_t>(text.size() + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void NpapiBrowser::freeMemory(void* memory) {
    if (memory && g_funcs.memfree) g_funcs.memfree(memory);
}

void NpapiBrowser::setException(NPObject* object, const std::string& message) {
    if (g_funcs.setexception) g_funcs.setexception(object, message.c_str());
}

bool NpapiBrowser::asyncCall(NPP instance, void (*func)(void*), void* data) {
    // On false nothing is queued, and the caller still owns data.
    if (!g_funcs.pluginthreadasynccall) return false;
    g_funcs.pluginthreadasynccall(instance, func, data);
    return true;
}
