#include "SyncApi.h"

#include "Clock.h"
#include "HandleTable.h"

#include <cmath>
#include <thread>

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    return win32::registerEvent(std::make_shared<win32::Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    const auto target = win32::eventFromHandle(event);
    if (!target)
        return FALSE;
    target->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    const auto target = win32::eventFromHandle(event);
    if (!target)
        return FALSE;
    target->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // The reference taken here keeps the event alive for the whole wait, whatever CloseHandle
    // another thread makes meanwhile.
    const auto target = win32::eventFromHandle(handle);
    if (!target)
        return WAIT_FAILED;
    return target->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle)
{
    return win32::closeHandle(handle) ? TRUE : FALSE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    win32::sleepClock(milliseconds);
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(static_cast<uint64_t>(std::floor(win32::clockNowMs())));
}
