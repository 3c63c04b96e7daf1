// The browser's side of the NPAPI ABI: its function table, copied once when the module is set up,
// and the thread on which the browser drives the plugin.
//
// Every call goes through here and checks that the browser provides the function, so a browser
// with a shorter table makes a call fail instead of jumping through a null pointer. Page objects
// may only be touched on the browser's main thread; releasing one elsewhere is parked and done on
// the main thread's next visit to the module.
#pragma once

#include "platform/firebreath/npapi/NpapiAbi.h"

#include <string>

class NpapiBrowser {
public:
    // Copies the table (as much of it as the browser says it has); the rest reads as absent.
    static void install(const NPNetscapeFuncs& funcs);
    static void uninstall();
    static const NPNetscapeFuncs& funcs();

    // The browser's main thread is the one that sets the module up.
    static void setMainThread();
    static bool isMainThread();

    // Main thread only, except where said.
    static NPIdentifier stringIdentifier(const std::string& name);
    static NPIdentifier intIdentifier(int32_t index);
    // A string identifier's text; an integer identifier as its decimal digits.
    static std::string identifierName(NPIdentifier identifier);
    static NPObject* retainObject(NPObject* object);
    // Any thread: off the main thread the release is parked until drainReleases runs.
    static void releaseObject(NPObject* object);
    static void drainReleases();
    static void releaseVariant(NPVariant& value);
    // A copy of the text in browser memory, for values the browser takes over (null on failure).
    static char* copyText(const std::string& text);
    static void freeMemory(void* memory);
    static void setException(NPObject* object, const std::string& message);
    // Queues func(data) for the main thread; false when the browser cannot.
    static bool asyncCall(NPP instance, void (*func)(void*), void* data);
};
