/*
 * Implements the NPN function table as free functions that reach the current FakeBrowser through a
 * global pointer, over page objects whose properties are maps of owned variants. Identifiers are
 * interned for the life of the process, so equal names give equal pointers. Object-touching
 * entries call noteThread, which counts calls made off the constructing thread. Each page object
 * is added to the browser's live set when made and removed at its last release, which is what
 * liveObjects reports. NPN_PluginThreadAsyncCall only queues under the recursive mutex; pump, run
 * by the test, executes the queued calls.
 */
#include "tests/platform/firebreath/npapi/FakeBrowser.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

// Set by the constructor and cleared by the destructor. The table entries get no browser argument,
// so the most recently constructed FakeBrowser receives every call.
FakeBrowser* g_browser = nullptr;

// ---- identifiers: one per name or number for the life of the process, as in a browser
struct Identifier {
    // Decides whether name or number is the meaningful field.
    bool isString;
    std::string name;
    int32_t number;
};
// Identifiers are never freed, so an NPIdentifier stays valid. The identifier functions lock this
// mutex and do not call noteThread, so asking for identifiers from other threads is not counted as
// an off-main-thread call.
std::mutex g_identifierMutex;
std::map<std::string, std::unique_ptr<Identifier>> g_stringIdentifiers;
std::map<int32_t, std::unique_ptr<Identifier>> g_intIdentifiers;

// Integer identifiers become decimal text, so integer 2 and string "2" reach the same property
// key; array elements are stored that way. A null identifier gives the empty key.
std::string nameOf(NPIdentifier id) {
    auto* ident = static_cast<Identifier*>(id);
    if (!ident) return std::string();
    return ident->isString ? ident->name : std::to_string(ident->number);
}

// ---- the page's objects
struct FakeObject : NPObject {
    // ARRAY adds a computed "length"; FUNCTION makes the object callable through call.
    enum Kind { PLAIN, ARRAY, FUNCTION } kind = PLAIN;
    // String values hold malloc'd copies and object values hold a reference. Both are released on
    // overwrite, on removal and in fakeDeallocate.
    std::map<std::string, NPVariant> properties;  // owned values
    FakeBrowser::Function call;
};

NPClass* fakeClass();

// Page objects are recognised by their class pointer. The plugin's own objects have other classes
// and give null here.
FakeObject* asFake(NPObject* object) {
    return object && object->_class == fakeClass() ? static_cast<FakeObject*>(object) : nullptr;
}

// Allocates length + 1 bytes with malloc so the copy is NUL-terminated and can be freed with free
// or NPN_MemFree; length 3 takes 4 bytes.
char* copyChars(const char* chars, uint32_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (length) std::memcpy(copy, chars, length);
    copy[length] = '\0';
    return copy;
}

NPObject* npnRetain(NPObject* object) {
    g_browser->noteThread();
    if (object) ++object->referenceCount;
    return object;
}

// At zero the object leaves the live set before it is freed. A class without deallocate gets plain
// delete, matching the plain new in npnCreateObject.
void npnRelease(NPObject* object) {
    g_browser->noteThread();
    if (!object || --object->referenceCount != 0) return;
    g_browser->track(object, false);
    if (object->_class && object->_class->deallocate)
        object->_class->deallocate(object);
    else
        delete object;
}

// Leaves the variant Void with a null pointer, so releasing it a second time does nothing.
void npnReleaseVariant(NPVariant* value) {
    g_browser->noteThread();
    if (value->type == NPVariantType_String)
        std::free(const_cast<char*>(value->value.stringValue.UTF8Characters));
    else if (value->type == NPVariantType_Object)
        npnRelease(value->value.objectValue);
    value->type = NPVariantType_Void;
    value->value.objectValue = nullptr;
}

// Strings are copied deeply and objects gain a reference, so the copy is owned independently of
// the original.
NPVariant copyValue(const NPVariant& value) {
    NPVariant copy = value;
    if (value.type == NPVariantType_String)
        copy.value.stringValue.UTF8Characters =
            copyChars(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
    else if (value.type == NPVariantType_Object)
        npnRetain(value.value.objectValue);
    return copy;
}

// Largest numeric key plus one: keys "0", "4" and "foo" give 5. The empty check is needed because
// strtoul on "" stops at the terminator, which would otherwise pass as the number 0.
uint32_t arrayLength(const FakeObject* object) {
    uint32_t length = 0;
    for (const auto& entry : object->properties) {
        char* end = nullptr;
        unsigned long index = std::strtoul(entry.first.c_str(), &end, 10);
        if (!entry.first.empty() && *end == '\0') length = std::max<uint32_t>(length, uint32_t(index + 1));
    }
    return length;
}

// ---- the class of the page's objects
void fakeDeallocate(NPObject* object) {
    auto* fake = static_cast<FakeObject*>(object);
    // Releasing every held value frees objects that were reachable only through these properties.
    for (auto& entry : fake->properties) npnReleaseVariant(&entry.second);
    delete fake;
}

bool fakeHasMethod(NPObject* object, NPIdentifier name) {
    auto* fake = static_cast<FakeObject*>(object);
    auto found = fake->properties.find(nameOf(name));
    // True only when the property holds a FUNCTION page object; plain values and plugin objects do
    // not count as methods.
    return found != fake->properties.end() && found->second.type == NPVariantType_Object &&
           asFake(found->second.value.objectValue) &&
           asFake(found->second.value.objectValue)->kind == FakeObject::FUNCTION;
}

bool fakeInvokeDefault(NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result) {
    auto* fake = static_cast<FakeObject*>(object);
    // Non-functions and functions without a callable return false, which npnInvokeDefault passes
    // back as a refused call.
    if (fake->kind != FakeObject::FUNCTION || !fake->call) return false;
    return fake->call(args, count, result);
}

bool fakeInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
    if (!fakeHasMethod(object, name)) return false;
    // operator[] cannot add an empty entry here, because fakeHasMethod has just confirmed the key
    // exists.
    NPObject* function = static_cast<FakeObject*>(object)->properties[nameOf(name)].value.objectValue;
    return fakeInvokeDefault(function, args, count, result);
}

bool fakeHasProperty(NPObject* object, NPIdentifier name) {
    auto* fake = static_cast<FakeObject*>(object);
    const std::string key = nameOf(name);
    // An array reports "length" as present even though it is never stored.
    return fake->properties.count(key) || (fake->kind == FakeObject::ARRAY && key == "length");
}

bool fakeGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
    auto* fake = static_cast<FakeObject*>(object);
    const std::string key = nameOf(name);
    // The result is preset to undefined, so reading a missing property still succeeds with
    // undefined.
    result->type = NPVariantType_Void;
    result->value.objectValue = nullptr;
    if (fake->kind == FakeObject::ARRAY && key == "length") {
        result->type = NPVariantType_Int32;
        result->value.intValue = static_cast<int32_t>(arrayLength(fake));
        return true;
    }
    auto found = fake->properties.find(key);
    // The caller owns this copy and must release it.
    if (found != fake->properties.end()) *result = copyValue(found->second);
    return true;
}

bool fakeSetProperty(NPObject* object, NPIdentifier name, const NPVariant* value) {
    auto* fake = static_cast<FakeObject*>(object);
    NPVariant& slot = fake->properties[nameOf(name)];
    // The copy is taken before the old value is released. When the slot already holds the same
    // object with reference count 1, releasing first would free it before copyValue could retain
    // it.
    NPVariant copy = copyValue(*value);
    npnReleaseVariant(&slot);
    slot = copy;
    return true;
}

bool fakeRemoveProperty(NPObject* object, NPIdentifier name) {
    auto* fake = static_cast<FakeObject*>(object);
    auto found = fake->properties.find(nameOf(name));
    if (found == fake->properties.end()) return false;
    npnReleaseVariant(&found->second);
    fake->properties.erase(found);
    return true;
}

NPClass* fakeClass() {
    // Fields in NPClass order: no allocate (makeFake uses new), no invalidate, and no enumerate or
    // construct. Being static, its address is the identity asFake compares against.
    static NPClass npClass = {NP_CLASS_STRUCT_VERSION_3,
                              nullptr,
                              fakeDeallocate,
                              nullptr,
                              fakeHasMethod,
                              fakeInvoke,
                              fakeInvokeDefault,
                              fakeHasProperty,
                              fakeGetProperty,
                              fakeSetProperty,
                              fakeRemoveProperty,
                              nullptr,
                              nullptr};
    return &npClass;
}

// The new object starts with one reference, owned by the caller, and stays in the live set until
// its last release.
FakeObject* makeFake(FakeObject::Kind kind, FakeBrowser::Function call = nullptr) {
    auto* object = new FakeObject;
    object->_class = fakeClass();
    object->referenceCount = 1;
    object->kind = kind;
    object->call = std::move(call);
    g_browser->track(object, true);
    return object;
}

// ---- the function table
NPIdentifier npnStringIdentifier(const NPUTF8* name) {
    std::lock_guard<std::mutex> lock(g_identifierMutex);
    // A null name maps to the same identifier as the empty string.
    auto& slot = g_stringIdentifiers[name ? name : ""];
    if (!slot) slot.reset(new Identifier{true, name ? name : "", 0});
    return slot.get();
}

NPIdentifier npnIntIdentifier(int32_t number) {
    std::lock_guard<std::mutex> lock(g_identifierMutex);
    auto& slot = g_intIdentifiers[number];
    if (!slot) slot.reset(new Identifier{false, std::string(), number});
    return slot.get();
}

bool npnIdentifierIsString(NPIdentifier id) { return static_cast<Identifier*>(id)->isString; }

// The caller frees the copy with NPN_MemFree. Integer identifiers give null.
NPUTF8* npnUtf8FromIdentifier(NPIdentifier id) {
    auto* ident = static_cast<Identifier*>(id);
    if (!ident->isString) return nullptr;
    return copyChars(ident->name.data(), static_cast<uint32_t>(ident->name.size()));
}

int32_t npnIntFromIdentifier(NPIdentifier id) { return static_cast<Identifier*>(id)->number; }

// Plain malloc and free, so strings the plugin allocates can be freed by npnReleaseVariant and the
// other way round.
void* npnMemAlloc(uint32_t size) { return std::malloc(size); }
void npnMemFree(void* memory) { std::free(memory); }

NPObject* npnCreateObject(NPP instance, NPClass* npClass) {
    g_browser->noteThread();
    // A class allocate hook builds the object; the browser still sets its class, its count of 1
    // and its live-set entry afterwards.
    NPObject* object = npClass->allocate ? npClass->allocate(instance, npClass) : new NPObject;
    object->_class = npClass;
    object->referenceCount = 1;
    g_browser->track(object, true);
    return object;
}

bool npnInvoke(NPP, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result) {
    g_browser->noteThread();
    // The result is Void before dispatch, so a refused call, such as a class without invoke, still
    // leaves a value that can be released.
    result->type = NPVariantType_Void;
    return object->_class->invoke && object->_class->invoke(object, name, args, count, result);
}

bool npnInvokeDefault(NPP, NPObject* object, const NPVariant* args, uint32_t count, NPVariant* result) {
    g_browser->noteThread();
    result->type = NPVariantType_Void;
    return object->_class->invokeDefault && object->_class->invokeDefault(object, args, count, result);
}

bool npnEvaluate(NPP, NPObject*, NPString* script, NPVariant* result) {
    g_browser->noteThread();
    // Only the script text is recorded; the scope object is ignored and nothing runs.
    g_browser->recordEvaluated(std::string(script->UTF8Characters, script->UTF8Length));
    // Every script the bridge evaluates makes a function; this one records how it is called.
    FakeBrowser* browser = g_browser;
    // Calling the returned function with 1 and "a" records the console line evaluated(1,"a"). It
    // captures the browser that made it rather than reading g_browser later.
    FakeObject* function = makeFake(FakeObject::FUNCTION, [browser](const NPVariant* args, uint32_t count, NPVariant*) {
        std::string line = "evaluated(";
        for (uint32_t i = 0; i < count; ++i) line += (i ? "," : "") + FakeBrowser::describe(args[i]);
        browser->recordConsoleLine(line + ")");
        return true;
    });
    // The caller owns the new function's single reference.
    result->type = NPVariantType_Object;
    result->value.objectValue = function;
    return true;
}

bool npnGetProperty(NPP, NPObject* object, NPIdentifier name, NPVariant* result) {
    g_browser->noteThread();
    return object->_class->getProperty && object->_class->getProperty(object, name, result);
}

bool npnSetProperty(NPP, NPObject* object, NPIdentifier name, const NPVariant* value) {
    g_browser->noteThread();
    return object->_class->setProperty && object->_class->setProperty(object, name, value);
}

bool npnHasProperty(NPP, NPObject* object, NPIdentifier name) {
    g_browser->noteThread();
    return object->_class->hasProperty && object->_class->hasProperty(object, name);
}

bool npnHasMethod(NPP, NPObject* object, NPIdentifier name) {
    g_browser->noteThread();
    return object->_class->hasMethod && object->_class->hasMethod(object, name);
}

void npnSetException(NPObject*, const NPUTF8* message) {
    g_browser->noteThread();
    // A null message is recorded as an empty string.
    g_browser->recordException(message ? message : "");
}

NPError npnGetValue(NPP, NPNVariable variable, void* value) {
    g_browser->noteThread();
    if (variable == NPNVWindowNPObject) {
        *static_cast<NPObject**>(value) = npnRetain(g_browser->window());
        return NPERR_NO_ERROR;
    }
    if (variable == NPNVPluginElementNPObject) {
        *static_cast<NPObject**>(value) = npnRetain(g_browser->element());
        return NPERR_NO_ERROR;
    }
    return NPERR_GENERIC_ERROR;
}

NPError npnSetValue(NPP, NPPVariable variable, void* value) {
    g_browser->noteThread();
    // Only the last value for each variable is kept, and every call succeeds.
    g_browser->recordInstanceValue(variable, value);
    return NPERR_NO_ERROR;
}

// This is the one object-free entry that does not call noteThread; the call runs only when the
// test pumps.
void npnAsyncCall(NPP, void (*func)(void*), void* data) { g_browser->enqueue(func, data); }

}  // namespace

// The constructing thread becomes the main thread that noteThread compares against.
FakeBrowser::FakeBrowser() : m_mainThread(std::this_thread::get_id()) {
    g_browser = this;
    m_window = makeFake(FakeObject::PLAIN);
    m_element = makeFake(FakeObject::PLAIN);

    NPObject* console = makeFake(FakeObject::PLAIN);
    // Arguments are described and joined with spaces: log("a", 2) records "a" in quotes followed
    // by 2.
    NPObject* log = newFunction([this](const NPVariant* args, uint32_t count, NPVariant*) {
        std::string line;
        for (uint32_t i = 0; i < count; ++i) line += (i ? " " : "") + describe(args[i]);
        recordConsoleLine(line);
        return true;
    });
    put(console, "log", object(log));
    // put stored its own reference, so dropping this one leaves the parent as sole owner. The
    // releases below follow the same pattern.
    npnRelease(log);
    put(m_window, "console", object(console));
    npnRelease(console);

    NPObject* arrayClass = makeConstructor(true);
    NPObject* isArrayFunction = newFunction([](const NPVariant* args, uint32_t count, NPVariant* result) {
        result->type = NPVariantType_Bool;
        result->value.boolValue =
            count == 1 && args[0].type == NPVariantType_Object && FakeBrowser::isArray(args[0].value.objectValue);
        return true;
    });
    put(arrayClass, "isArray", object(isArrayFunction));
    npnRelease(isArrayFunction);
    put(m_window, "Array", object(arrayClass));
    npnRelease(arrayClass);
    NPObject* objectClass = makeConstructor(false);
    put(m_window, "Object", object(objectClass));
    npnRelease(objectClass);
}

FakeBrowser::~FakeBrowser() {
    // Releasing the window also frees console, log, Array and Object through fakeDeallocate.
    npnRelease(m_element);
    npnRelease(m_window);
    g_browser = nullptr;
}

NPObject* FakeBrowser::makeConstructor(bool array) {
    // Arguments are ignored. Each call returns a fresh empty array or object whose one reference
    // belongs to the caller.
    return newFunction([this, array](const NPVariant*, uint32_t, NPVariant* result) {
        result->type = NPVariantType_Object;
        result->value.objectValue = array ? newArray() : newObject();
        return true;
    });
}

NPNetscapeFuncs FakeBrowser::funcs() const {
    NPNetscapeFuncs funcs;
    // Zeroing leaves every unlisted entry null.
    std::memset(&funcs, 0, sizeof funcs);
    funcs.size = sizeof funcs;
    funcs.version = NP_VERSION_MINOR;
    funcs.memalloc = npnMemAlloc;
    funcs.memfree = npnMemFree;
    funcs.getvalue = npnGetValue;
    funcs.setvalue = npnSetValue;
    funcs.getstringidentifier = npnStringIdentifier;
    funcs.getintidentifier = npnIntIdentifier;
    funcs.identifierisstring = npnIdentifierIsString;
    funcs.utf8fromidentifier = npnUtf8FromIdentifier;
    funcs.intfromidentifier = npnIntFromIdentifier;
    funcs.createobject = npnCreateObject;
    funcs.retainobject = npnRetain;
    funcs.releaseobject = npnRelease;
    funcs.invoke = npnInvoke;
    funcs.invokeDefault = npnInvokeDefault;
    funcs.evaluate = npnEvaluate;
    funcs.getproperty = npnGetProperty;
    funcs.setproperty = npnSetProperty;
    funcs.hasproperty = npnHasProperty;
    funcs.hasmethod = npnHasMethod;
    funcs.releasevariantvalue = npnReleaseVariant;
    funcs.setexception = npnSetException;
    funcs.pluginthreadasynccall = npnAsyncCall;
    return funcs;
}

NPObject* FakeBrowser::newObject() { return makeFake(FakeObject::PLAIN); }
NPObject* FakeBrowser::newArray() { return makeFake(FakeObject::ARRAY); }
NPObject* FakeBrowser::newFunction(Function call) { return makeFake(FakeObject::FUNCTION, std::move(call)); }

void FakeBrowser::put(NPObject* object, const std::string& name, const NPVariant& value) {
    // Calls the class function directly, so no thread is noted. The value is copied, so the caller
    // keeps its own reference. The object is assumed to be a page object.
    fakeSetProperty(object, npnStringIdentifier(name.c_str()), &value);
}

bool FakeBrowser::isArray(NPObject* object) {
    FakeObject* fake = asFake(object);
    return fake && fake->kind == FakeObject::ARRAY;
}

bool FakeBrowser::invoke(NPObject* object, const std::string& method, std::vector<NPVariant> args, NPVariant* result) {
    // The arguments are passed as they are and not released, so the caller keeps ownership of
    // anything they hold.
    return npnInvoke(&m_instance, object, npnStringIdentifier(method.c_str()), args.data(),
                     static_cast<uint32_t>(args.size()), result);
}

bool FakeBrowser::getProperty(NPObject* object, const std::string& name, NPVariant* result) {
    return npnGetProperty(&m_instance, object, npnStringIdentifier(name.c_str()), result);
}

bool FakeBrowser::setProperty(NPObject* object, const std::string& name, NPVariant value) {
    return npnSetProperty(&m_instance, object, npnStringIdentifier(name.c_str()), &value);
}

bool FakeBrowser::hasMethod(NPObject* object, const std::string& name) {
    return npnHasMethod(&m_instance, object, npnStringIdentifier(name.c_str()));
}

void FakeBrowser::releaseVariant(NPVariant& value) { npnReleaseVariant(&value); }

std::string FakeBrowser::describe(const NPVariant& value) {
    switch (value.type) {
    case NPVariantType_Void: return "undefined";
    case NPVariantType_Null: return "null";
    case NPVariantType_Bool: return value.value.boolValue ? "true" : "false";
    case NPVariantType_Int32: return std::to_string(value.value.intValue);
    case NPVariantType_Double: {
        std::ostringstream out;
        // Seventeen significant digits keep doubles exact: 0.1 prints as 0.10000000000000001 and
        // 2.5 as 2.5.
        out.precision(17);
        out << value.value.doubleValue;
        return out.str();
    }
    case NPVariantType_String:
        return "\"" + std::string(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length) + "\"";
    case NPVariantType_Object: break;
    }
    FakeObject* fake = asFake(value.value.objectValue);
    // Objects of any class other than the page class, such as the plugin's own, describe as
    // "plugin-object".
    if (!fake) return "plugin-object";
    if (fake->kind == FakeObject::FUNCTION) return "function";
    std::string text;
    if (fake->kind == FakeObject::ARRAY) {
        const uint32_t length = arrayLength(fake);
        // Only numeric indexes below length are listed, with holes shown as undefined; keys "0"
        // and "2" give [x,undefined,y]. Non-numeric keys are left out.
        for (uint32_t i = 0; i < length; ++i) {
            auto found = fake->properties.find(std::to_string(i));
            text += (i ? "," : "") + (found == fake->properties.end() ? "undefined" : describe(found->second));
        }
        return "[" + text + "]";
    }
    // Keys appear in sorted map order, giving text such as {"a":1,"b":"x"}.
    for (const auto& entry : fake->properties)
        text += (text.empty() ? "\"" : ",\"") + entry.first + "\":" + describe(entry.second);
    return "{" + text + "}";
}

NPVariant FakeBrowser::text(const char* chars) {
    NPVariant value;
    value.type = NPVariantType_String;
    // The characters are not copied, so this value must not be passed to releaseVariant, which
    // would free them.
    value.value.stringValue.UTF8Characters = chars;
    value.value.stringValue.UTF8Length = static_cast<uint32_t>(std::strlen(chars));
    return value;
}

NPVariant FakeBrowser::number(double number) {
    NPVariant value;
    value.type = NPVariantType_Double;
    value.value.doubleValue = number;
    return value;
}

NPVariant FakeBrowser::integer(int32_t number) {
    NPVariant value;
    value.type = NPVariantType_Int32;
    value.value.intValue = number;
    return value;
}

NPVariant FakeBrowser::object(NPObject* object) {
    NPVariant value;
    value.type = NPVariantType_Object;
    value.value.objectValue = object;
    return value;
}

NPVariant FakeBrowser::boolean(bool flag) {
    NPVariant value;
    value.type = NPVariantType_Bool;
    value.value.boolValue = flag;
    return value;
}

NPVariant FakeBrowser::nothing(NPVariantType type) {
    NPVariant value;
    value.type = type;
    // The null pointer makes releasing an undefined or null value do nothing.
    value.value.objectValue = nullptr;
    return value;
}

void FakeBrowser::release(NPObject* object) { npnRelease(object); }

int FakeBrowser::pump() {
    int count = 0;
    for (;;) {
        // Each call is taken out under the lock and run outside it. A call that queues another, or
        // another thread queueing meanwhile, adds to the same run rather than deadlocking. The
        // return value counts the calls run.
        std::pair<void (*)(void*), void*> call;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_queue.empty()) return count;
            call = m_queue.front();
            m_queue.pop_front();
        }
        call.first(call.second);
        ++count;
    }
}

bool FakeBrowser::pumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pump();
        // The condition is checked after every pump, so calls it depends on have already run.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A queued call wakes this at once; a condition that other threads make true without
        // queueing anything is looked at again every millisecond.
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        m_queued.wait_for(lock, std::chrono::milliseconds(1), [this] { return !m_queue.empty(); });
    }
}

bool FakeBrowser::waitForQueuedCall() const {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    // Returns at once when something is already queued.
    return m_queued.wait_for(lock, std::chrono::seconds(30), [this] { return !m_queue.empty(); });
}

size_t FakeBrowser::queuedCalls() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_queue.size();
}

std::vector<std::string> FakeBrowser::exceptions() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Returns copies made under the lock, so readers on other threads get a consistent snapshot.
    return m_exceptions;
}

std::vector<std::string> FakeBrowser::consoleLines() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_consoleLines;
}

std::map<int, void*> FakeBrowser::instanceValues() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_instanceValues;
}

std::string FakeBrowser::lastEvaluated() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastEvaluated;
}

size_t FakeBrowser::liveObjects() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_live.size();
}

void FakeBrowser::noteThread() {
    // The counter is atomic, so it needs no lock.
    if (std::this_thread::get_id() != m_mainThread) ++m_offMainThreadCalls;
}

void FakeBrowser::track(NPObject* object, bool alive) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Erasing a pointer that was never tracked has no effect.
    if (alive)
        m_live.insert(object);
    else
        m_live.erase(object);
}

void FakeBrowser::enqueue(void (*func)(void*), void* data) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_queue.emplace_back(func, data);
    }
    // Notifying after the insertion wakes pumpUntil and waitForQueuedCall.
    m_queued.notify_all();
}

void FakeBrowser::recordException(const std::string& message) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_exceptions.push_back(message);
}

void FakeBrowser::recordInstanceValue(int variable, void* value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A later call for the same variable replaces the earlier value.
    m_instanceValues[variable] = value;
}

void FakeBrowser::recordEvaluated(const std::string& script) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastEvaluated = script;
}

void FakeBrowser::recordConsoleLine(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_consoleLines.push_back(line);
}
