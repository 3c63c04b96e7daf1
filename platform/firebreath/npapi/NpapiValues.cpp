/*
 * Converts values between the browser's NPVariant and FB::variant on the page's main thread.
 * toVariant maps each browser type to a variant, copying strings and wrapping page objects through
 * the host. toNPVariant goes the other way: it picks int32 or double for numbers and copies
 * strings. It builds lists and maps as new page objects whose entries go through setElement, which
 * calls toNPVariant again for nested values. Failing to build a page value throws
 * FB::script_error, and the owned temporaries release whatever they hold.
 */
#include "platform/firebreath/npapi/NpapiValues.h"

#include "platform/firebreath/npapi/NpapiBrowser.h"
#include "platform/firebreath/npapi/NpapiJSObject.h"
#include "platform/firebreath/script_error.h"

#include <limits>
#include <type_traits>

namespace {

void setNumber(NPVariant& out, double number) {
    // Both range and round trip must pass: 3.0 becomes int32 3, while 3.5 and 3e9 stay doubles;
    // NaN fails every comparison and stays a double.
    if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max() &&
        static_cast<double>(static_cast<int32_t>(number)) == number) {
        out.type = NPVariantType_Int32;
        out.value.intValue = static_cast<int32_t>(number);
    } else {
        out.type = NPVariantType_Double;
        out.value.doubleValue = number;
    }
}

// Integers stay exact: int32 when they fit, double otherwise.
template <typename T>
void setInteger(NPVariant& out, T number) {
    // Unsigned types skip the lower bound, since a negative bound cast to an unsigned type turns
    // huge. Example: uint64 4000000000 exceeds 2147483647 and becomes a double, while int64 -5
    // becomes int32 -5.
    const bool fits = number <= static_cast<T>(std::numeric_limits<int32_t>::max()) &&
                      (std::is_unsigned<T>::value || number >= static_cast<T>(std::numeric_limits<int32_t>::min()));
    if (fits) {
        out.type = NPVariantType_Int32;
        out.value.intValue = static_cast<int32_t>(number);
    } else {
        out.type = NPVariantType_Double;
        out.value.doubleValue = static_cast<double>(number);
    }
}

}  // namespace

FB::variant NpapiValues::toVariant(NpapiBrowserHost& host, const NPVariant& value) {
    switch (value.type) {
    case NPVariantType_Void: return FB::variant();
    case NPVariantType_Null: return FB::variant(FB::FBNull());
    case NPVariantType_Bool: return FB::variant(value.value.boolValue);
    case NPVariantType_Int32: return FB::variant(value.value.intValue);
    case NPVariantType_Double: return FB::variant(value.value.doubleValue);
    case NPVariantType_String: {
        const NPString& text = value.value.stringValue;
        // A null character pointer reads as the empty string, whatever the length says.
        if (!text.UTF8Characters) return FB::variant(std::string());
        // Copies exactly UTF8Length bytes, so embedded NULs are kept and no terminator is needed.
        return FB::variant(std::string(text.UTF8Characters, text.UTF8Length));
    }
    case NPVariantType_Object:
        // A null object pointer becomes null rather than an empty object reference.
        if (!value.value.objectValue) return FB::variant(FB::FBNull());
        return FB::variant(host.getJSObject(value.value.objectValue));
    }
    // Any type not handled above comes back as undefined.
    return FB::variant();
}

void NpapiValues::toNPVariant(NpapiBrowserHost& host, const FB::variant& value, NPVariant& out) {
    typedef FB::variant::Type Type;
    // Starting void means an Empty variant, or a throw before a branch sets out, leaves out
    // defined.
    out.type = NPVariantType_Void;
    out.value.objectValue = nullptr;
    switch (value.get_type()) {
    case Type::Empty: return;
    case Type::Null: out.type = NPVariantType_Null; return;
    case Type::Bool:
        out.type = NPVariantType_Bool;
        out.value.boolValue = value.convert_cast<bool>();
        return;
    case Type::Int8:
    case Type::Int16:
    case Type::Int32:
    // Every signed width goes through int64 and every unsigned width through uint64, so no value
    // is cut before setInteger decides.
    case Type::Int64: setInteger(out, value.convert_cast<int64_t>()); return;
    case Type::UInt8:
    case Type::UInt16:
    case Type::UInt32:
    case Type::UInt64: setInteger(out, value.convert_cast<uint64_t>()); return;
    case Type::Double: setNumber(out, value.convert_cast<double>()); return;
    case Type::String: {
        const std::string text = value.convert_cast<std::string>();
        char* copy = NpapiBrowser::copyText(text);
        // A null copy fails the call before out is touched.
        if (!copy) throw FB::script_error("The browser could not take a text");
        out.type = NPVariantType_String;
        out.value.stringValue.UTF8Characters = copy;
        // The byte count of the UTF-8 text, not a character count.
        out.value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
        return;
    }
    case Type::List: {
        const FB::VariantList list = value.convert_cast<FB::VariantList>();
        // Owned here, so an element that fails releases the half-built array.
        NpapiVariant array;
        array.get()->type = NPVariantType_Object;
        array.get()->value.objectValue = newPageObject(host, "Array");
        for (size_t i = 0; i < list.size(); ++i)
            setElement(host, array.get()->value.objectValue, NpapiBrowser::intIdentifier(static_cast<int32_t>(i)),
                       list[i]);
        // Ownership passes to out only after every element is set.
        out = array.release();
        return;
    }
    case Type::Map: {
        const FB::VariantMap map = value.convert_cast<FB::VariantMap>();
        NpapiVariant object;
        object.get()->type = NPVariantType_Object;
        object.get()->value.objectValue = newPageObject(host, "Object");
        for (const auto& entry : map)
            setElement(host, object.get()->value.objectValue, NpapiBrowser::stringIdentifier(entry.first),
                       entry.second);
        out = object.release();
        return;
    }
    case Type::Object: {
        const FB::JSObjectPtr object = value.convert_cast<FB::JSObjectPtr>();
        // A page object is recognised by its wrapper class; its NPObject is retained below because
        // out's owner will release that reference.
        auto* pageObject = dynamic_cast<NpapiJSObject*>(object.get());
        if (!pageObject) {
            out.type = NPVariantType_Null;  // not a page object of this browser
            return;
        }
        out.type = NPVariantType_Object;
        out.value.objectValue = NpapiBrowser::retainObject(pageObject->getNPObject());
        return;
    }
    }
}

NPObject* NpapiValues::newPageObject(NpapiBrowserHost& host, const char* constructor) {
    NPP instance = host.instance();
    NPObject* window = host.windowObject();
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    NpapiVariant made;
    if (!window || !funcs.invoke ||
        !funcs.invoke(instance, window, NpapiBrowser::stringIdentifier(constructor), nullptr, 0, made.get()) ||
        made.get()->type != NPVariantType_Object || !made.get()->value.objectValue)
        throw FB::script_error(std::string("The page could not make an ") + constructor);
    // release() hands the reference to the caller; if the check above throws, made releases it
    // instead.
    return made.release().value.objectValue;
}

void NpapiValues::setElement(NpapiBrowserHost& host, NPObject* object, NPIdentifier name, const FB::variant& value) {
    NpapiVariant element;
    // element keeps ownership, since setproperty does not take the value, so it is released after
    // the call whether or not the call succeeds.
    toNPVariant(host, value, *element.get());
    const NPNetscapeFuncs& funcs = NpapiBrowser::funcs();
    if (!funcs.setproperty || !funcs.setproperty(host.instance(), object, name, element.get()))
        throw FB::script_error("The page refused a value");
}
