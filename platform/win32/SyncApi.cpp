/*
 * Maps the Windows event and wait calls onto win32::Event objects found through the handle table,
 * and Sleep and GetTickCount onto the win32 clock.
 */
#include "platform/win32/SyncApi.h"

#include "platform/win32/Clock.h"
#include "platform/win32/HandleTable.h"

#include <cmath>
#include <thread>

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    return win32::registerEvent(std::make_shared<win32::Event>(manualReset != FALSE, initialState != FALSE));
}

namespace {

// Looks the event up once and changes it through that reference, so FALSE comes only from an
// unknown handle, never from the change itself.
template <typename F>
BOOL onEvent(HANDLE handle, F change) {
    const auto target = win32::eventFromHandle(handle);
    if (!target) return FALSE;
    change(*target);
    return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) {
    return onEvent(event, [](win32::Event& target) { target.set(); });
}

BOOL ResetEvent(HANDLE event) {
    return onEvent(event, [](win32::Event& target) { target.reset(); });
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The reference taken here keeps the event alive for the whole wait, whatever CloseHandle
    // another thread makes meanwhile.
    const auto target = win32::eventFromHandle(handle);
    if (!target) return WAIT_FAILED;
    return target->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) { return win32::closeHandle(handle) ? TRUE : FALSE; }

void Sleep(DWORD milliseconds) {
    // Sleep(0) gives up the time slice instead of waiting on the clock.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    win32::sleepClock(milliseconds);
}

// Flooring and then narrowing through uint64_t wraps the count modulo 2^32; for example,
// 4294967296.7 clock milliseconds gives 0.
DWORD GetTickCount() { return static_cast<DWORD>(static_cast<uint64_t>(std::floor(win32::clockNowMs()))); }
