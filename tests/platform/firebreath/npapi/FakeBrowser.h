// A stand-in browser for the bridge's unit tests.
//
// It offers the NPN function table over a small object model (plain objects, arrays, functions, a
// window with console, Array and Object, the plugin's element), queues NPN_PluginThreadAsyncCall
// calls for the test to run on the main thread (pump), and records what the plugin asked of it:
// values it set, exceptions, console lines and any page-object call made off the main thread,
// which a browser would not survive.
#pragma once

#include "platform/firebreath/npapi/NpapiAbi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeBrowser {
public:
    typedef std::function<bool(const NPVariant* args, uint32_t count, NPVariant* result)> Function;

    FakeBrowser();
    ~FakeBrowser();

    NPNetscapeFuncs funcs() const;
    NPP instance() { return &m_instance; }

    // Object model (main thread).
    NPObject* window() const { return m_window; }
    NPObject* element() const { return m_element; }
    NPObject* newObject();
    NPObject* newArray();
    NPObject* newFunction(Function call);
    void put(NPObject* object, const std::string& name, const NPVariant& value);  // no script runs
    static bool isArray(NPObject* object);

    // Runs the plugin's object the way page script would: by name, with arguments. The result is
    // owned by the caller (release with releaseVariant).
    bool invoke(NPObject* object, const std::string& method, std::vector<NPVariant> args, NPVariant* result);
    bool getProperty(NPObject* object, const std::string& name, NPVariant* result);
    bool setProperty(NPObject* object, const std::string& name, NPVariant value);
    bool hasMethod(NPObject* object, const std::string& name);
    static void releaseVariant(NPVariant& value);

    // A value as JSON-like text: objects and arrays are spelled out, functions are "function".
    static std::string describe(const NPVariant& value);
    static NPVariant text(const char* chars);  // not owned: for arguments
    static NPVariant number(double value);
    static NPVariant integer(int32_t value);
    static NPVariant object(NPObject* object);
    static NPVariant boolean(bool flag);
    static NPVariant nothing(NPVariantType type);  // undefined or null
    // Lets go of a reference the test holds.
    static void release(NPObject* object);

    // Main-thread queue.
    int pump();
    // Pumps until the condition holds; false after 30 s, which only guards a broken test.
    bool pumpUntil(const std::function<bool()>& condition);
    size_t queuedCalls() const;
    // Waits, without pumping, until a call is queued; false after 30 s (a guard, as above).
    bool waitForQueuedCall() const;

    // Records.
    std::vector<std::string> exceptions() const;
    std::vector<std::string> consoleLines() const;  // each console.log call's arguments, described
    std::map<int, void*> instanceValues() const;    // NPN_SetValue calls
    std::string lastEvaluated() const;
    int offMainThreadCalls() const { return m_offMainThreadCalls; }
    size_t liveObjects() const;

    // Used by the function table.
    void noteThread();
    void track(NPObject* object, bool alive);
    void enqueue(void (*func)(void*), void* data);
    void recordException(const std::string& message);
    void recordInstanceValue(int variable, void* value);
    void recordEvaluated(const std::string& script);
    void recordConsoleLine(const std::string& line);

private:
    NPObject* makeConstructor(bool array);

    std::thread::id m_mainThread;
    NPP_t m_instance = {nullptr, nullptr};
    NPObject* m_window = nullptr;
    NPObject* m_element = nullptr;
    std::atomic<int> m_offMainThreadCalls{0};

    mutable std::recursive_mutex m_mutex;
    std::deque<std::pair<void (*)(void*), void*>> m_queue;
    mutable std::condition_variable_any m_queued;
    std::set<NPObject*> m_live;
    std::vector<std::string> m_exceptions;
    std::vector<std::string> m_consoleLines;
    std::map<int, void*> m_instanceValues;
    std::string m_lastEvaluated;
};
