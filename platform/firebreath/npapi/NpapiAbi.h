// The NPAPI plugin ABI (Unix/X11 flavour, LP64) as far as the bridge uses it, written from the
// documented interface. Field order and enumeration values follow that ABI exactly: the browser
// reads and writes these structures, so nothing here may be reordered.
#pragma once
#include <stdint.h>

// The module's exported entry points must stay visible whatever the build's default visibility.
#define NP_EXPORT(type) extern "C" __attribute__((visibility("default"))) type

extern "C" {

// NPError is 16 bits wide, matching the NPERR_ codes below; NPERR_NO_ERROR (0) is success and any
// other value a failure.
typedef int16_t NPError;
typedef int16_t NPReason;
// NPBool is one unsigned byte and stays distinct from C++ bool: each signature keeps the type
// declared here, since the browser calls through these pointers with exactly that layout.
typedef unsigned char NPBool;
typedef char* NPMIMEType;
typedef char NPUTF8;
// NPIdentifier is an opaque handle made by the browser's identifier functions in NPNetscapeFuncs,
// from a name or an integer; the plugin only passes it back and never reads through it.
typedef void* NPIdentifier;

// The ABI version the bridge speaks; a browser with a newer major version is refused.
enum : uint16_t { NP_VERSION_MAJOR = 0, NP_VERSION_MINOR = 27 };

// Stream modes (NPP_NewStream).
enum : uint16_t { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

// Error codes returned by the NPP_ and NP_ entry points and by several browser calls; the numbers
// are fixed by the ABI.
enum : NPError {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INVALID_PLUGIN_ERROR = 6,
    NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
    NPERR_INVALID_PARAM = 9,
    NPERR_INVALID_URL = 10,
    NPERR_FILE_NOT_FOUND = 11,
    NPERR_NO_DATA = 12,
    NPERR_STREAM_NOT_SEEKABLE = 13
};

// Instance handle: pdata belongs to the plugin, ndata to the browser.
struct NPP_t {
    void* pdata;
    void* ndata;
};
// Every per-instance call on either side takes this pointer, so pdata is where the plugin keeps
// its state for that instance.
typedef NPP_t* NPP;

// Opaque instance data: len bytes starting at buf.
struct NPSavedData {
    int32_t len;
    void* buf;
};
// Each edge is a 16-bit unsigned value, so a rectangle cannot go past 65535 or hold negative
// coordinates; the member order is top, left, bottom, right, not the x, y, width, height order of
// NPWindow.
struct NPRect {
    uint16_t top, left, bottom, right;
};

enum NPWindowType { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 };

struct NPWindow {
    void* window;  // X11: Window (windowed) or NULL/Drawable (windowless)
    int32_t x, y;
    uint32_t width, height;
    NPRect clipRect;
    void* ws_info;  // X11: NPSetWindowCallbackStruct*
    NPWindowType type;
};

// X11 ws_info passed in NPWindow (Display*/Visual* kept opaque here).
struct NPSetWindowCallbackStruct {
    int32_t type;
    void* display;  // Display*
    void* visual;   // Visual*
    // colormap is unsigned long, the width of an X11 resource ID (8 bytes on LP64), so it must not
    // be narrowed to uint32_t.
    unsigned long colormap;
    unsigned int depth;
};

struct NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    // end and lastmodified are 32-bit, so a stream length above 4 GiB cannot be expressed here.
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
    const char* headers;
};

// Variables the browser asks the plugin for (NPP_GetValue / NP_GetValue).
typedef int NPPVariable;
// The numbering skips 8 to 10; each constant must keep its ABI value, so a gap is never closed by
// renumbering.
enum {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginTransparentBool = 4,
    NPPVjavaClass = 5,
    NPPVpluginWindowSize = 6,
    NPPVpluginTimerInterval = 7,
    NPPVpluginScriptableIID = 11,
    NPPVjavascriptPushCallerBool = 12,
    NPPVpluginKeepLibraryInMemory = 13,
    NPPVpluginNeedsXEmbed = 14,
    // When the browser asks for this, the answer written through ret_value is an NPObject* through
    // which page script reaches the plugin.
    NPPVpluginScriptableNPObject = 15,
    NPPVformValue = 16,
    NPPVpluginUrlRequestsDisplayedBool = 17,
    NPPVpluginWantsAllNetworkStreams = 18,
    NPPVpluginNativeAccessibleAtkPlugId = 19,
    NPPVpluginCancelSrcStream = 20,
    NPPVsupportsAdvancedKeyHandling = 21,
    NPPVpluginUsesDOMForCursorBool = 22
};

// Variables the plugin asks the browser for (NPN_GetValue). On Unix the
// ABI mask is 0.
typedef int NPNVariable;
// The gaps at 7 to 9 and at 19 to 20 belong to the ABI, as in NPPVariable.
enum {
    NPNVxDisplay = 1,
    NPNVxtAppContext = 2,
    NPNVnetscapeWindow = 3,
    NPNVjavascriptEnabledBool = 4,
    NPNVasdEnabledBool = 5,
    NPNVisOfflineBool = 6,
    NPNVserviceManager = 10,
    NPNVDOMElement = 11,
    NPNVDOMWindow = 12,
    NPNVToolkit = 13,
    NPNVSupportsXEmbedBool = 14,
    NPNVWindowNPObject = 15,
    NPNVPluginElementNPObject = 16,
    NPNVSupportsWindowless = 17,
    NPNVprivateModeBool = 18,
    NPNVsupportsAdvancedKeyHandling = 21,
    NPNVdocumentOrigin = 22
};

// ---- Scripting ----
struct NPObject;
struct NPClass;

// Text comes with an explicit byte count in UTF8Length and is read by that count, not up to a
// terminating NUL.
struct NPString {
    const NPUTF8* UTF8Characters;
    uint32_t UTF8Length;
};

// The tag that says which member of NPVariant::value holds the data; Void and Null carry no value
// at all.
enum NPVariantType {
    NPVariantType_Void = 0,
    NPVariantType_Null = 1,
    NPVariantType_Bool = 2,
    NPVariantType_Int32 = 3,
    NPVariantType_Double = 4,
    NPVariantType_String = 5,
    NPVariantType_Object = 6
};

// Only the union member named by type is valid; a number arrives either as Int32 or as Double, so
// a reader that wants a number must accept both.
struct NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject* objectValue;
    } value;
};

// The per-class callbacks the browser calls on a plugin-made NPObject, each with that object
// first; the bool ones report success, and a result pointer is an NPVariant the callee fills.
typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);

// Version 3 is the first with both enumerate and construct, the last two members of NPClass.
enum { NP_CLASS_STRUCT_VERSION_3 = 3 };

// The browser reads these members by position; structVersion tells it how far down the table it
// may read.
struct NPClass {
    uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
    NPEnumerationFunctionPtr enumerate;  // structVersion >= 2
    NPConstructFunctionPtr construct;    // structVersion >= 3
};

// Every plugin object begins with this header; _class points at the callbacks used for it, and the
// browser's retainobject and releaseobject raise and lower referenceCount.
struct NPObject {
    NPClass* _class;
    uint32_t referenceCount;
};

// ---- Plugin-side function table (filled by the plugin) ----
typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                                  char* argv[], NPSavedData* saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                        uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, void* platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* ret_value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void* value);

// The plugin's function table, through which the browser calls the plugin. Members typed void*
// hold the places of entries given no signature here; they stay only to keep later members at
// their offsets.
struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    void* javaClass;
    NPP_GetValueProcPtr getvalue;
    NPP_SetValueProcPtr setvalue;
    void* gotfocus;
    void* lostfocus;
    void* urlredirectnotify;
    void* clearsitedata;
    void* getsiteswithdata;
    void* didComposite;
};

// ---- Browser-side function table (provided by the browser) ----
typedef void (*NPN_PluginThreadAsyncCallFunc)(void* userData);
typedef void (*NPN_TimerFunc)(NPP npp, uint32_t timerID);

// The browser's function table, handed to NP_Initialize; the plugin reaches every browser service
// through it. As in NPPluginFuncs, void* members only hold places, fixing the offsets of later
// entries.
struct NPNetscapeFuncs {
    // A browser's table may be shorter than this struct; size gives the bytes it really holds, so
    // an entry past that end must not be called.
    uint16_t size;
    uint16_t version;
    NPError (*geturl)(NPP, const char* url, const char* window);
    NPError (*posturl)(NPP, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
    void* requestread;
    void* newstream;
    void* write;
    void* destroystream;
    void (*status)(NPP, const char* message);
    const char* (*uagent)(NPP);
    // Memory the browser will free, such as a string placed in a result NPVariant, has to come
    // from memalloc, since the browser gives it back through memfree.
    void* (*memalloc)(uint32_t size);
    void (*memfree)(void* ptr);
    uint32_t (*memflush)(uint32_t size);
    void (*reloadplugins)(NPBool reloadPages);
    void* getJavaEnv;
    void* getJavaPeer;
    NPError (*geturlnotify)(NPP, const char* url, const char* target, void* notifyData);
    void* posturlnotify;
    NPError (*getvalue)(NPP, NPNVariable variable, void* ret_value);
    NPError (*setvalue)(NPP, NPPVariable variable, void* value);
    void (*invalidaterect)(NPP, NPRect* invalidRect);
    void* invalidateregion;
    void (*forceredraw)(NPP);
    // Identifier lookups: a name or an integer goes in and an NPIdentifier comes out, and back
    // again through utf8fromidentifier or intfromidentifier.
    NPIdentifier (*getstringidentifier)(const NPUTF8* name);
    void (*getstringidentifiers)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
    NPIdentifier (*getintidentifier)(int32_t intid);
    bool (*identifierisstring)(NPIdentifier identifier);
    // The returned string is browser memory; it goes back through memfree.
    NPUTF8* (*utf8fromidentifier)(NPIdentifier identifier);
    int32_t (*intfromidentifier)(NPIdentifier identifier);
    NPObject* (*createobject)(NPP npp, NPClass* aClass);
    NPObject* (*retainobject)(NPObject* obj);
    void (*releaseobject)(NPObject* obj);
    // The page-side counterparts of the NPClass callbacks, calling into a page object; false means
    // the call failed, and a filled result must later go through releasevariantvalue.
    bool (*invoke)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args, uint32_t argCount,
                   NPVariant* result);
    bool (*invokeDefault)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    bool (*evaluate)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
    bool (*getproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
    bool (*setproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
    bool (*removeproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    bool (*hasproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    bool (*hasmethod)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    void (*releasevariantvalue)(NPVariant* variant);
    void (*setexception)(NPObject* obj, const NPUTF8* message);
    void* pushpopupsenabledstate;
    void* poppopupsenabledstate;
    bool (*enumerate)(NPP npp, NPObject* obj, NPIdentifier** identifier, uint32_t* count);
    // Queues func(userData) to run later on the browser's main thread and returns at once; this is
    // how work from other threads reaches the page.
    void (*pluginthreadasynccall)(NPP instance, NPN_PluginThreadAsyncCallFunc func, void* userData);
    bool (*construct)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    void* getvalueforurl;
    void* setvalueforurl;
    void* getauthenticationinfo;
    // Returns a timer ID for unscheduletimer; timerFunc receives the same ID each time it fires.
    uint32_t (*scheduletimer)(NPP instance, uint32_t interval, NPBool repeat, NPN_TimerFunc timerFunc);
    void (*unscheduletimer)(NPP instance, uint32_t timerID);
    void* popupcontextmenu;
    void* convertpoint;
    void* handleevent;
    void* unfocusinstance;
    void* urlredirectresponse;
    void* initasyncsurface;
    void* finalizeasyncsurface;
    void* setcurrentasyncsurface;
};

}  // extern "C"

// The module's entry points (Unix flavour: NP_Initialize also fills the plugin's function table).
NP_EXPORT(const char*) NP_GetMIMEDescription(void);
// A module-level query made before any instance exists, keyed by NPPVariable values such as the
// plugin's name and description.
NP_EXPORT(NPError) NP_GetValue(void* future, NPPVariable variable, void* value);
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);
// Fills pluginFuncs with the plugin's entry points.
NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
