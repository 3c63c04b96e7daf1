// Values between page and plugin, both ways, through the scripting object of a test plugin.
#include "tests/platform/firebreath/npapi/BridgeFixture.h"

namespace {

// A page value, the FB::variant type name typeOf reports for it, and echo's answer as described by
// the fake.
struct PageValueCase {
    const char* name;
    NPVariant value;
    const char* pluginType;  // the FB::variant type the plugin receives
    const char* echoed;      // what the page gets back
};

// A make kind, the NPVariant type the page gets for it, and its description.
struct PluginValueCase {
    const char* kind;
    NPVariantType type;  // the NPVariant type the page receives
    const char* text;
};

}  // namespace

TEST_F(BridgeTest, PageValuesReachThePluginAndComeBackUnchanged) {
    ASSERT_TRUE(newInstance());
    const PageValueCase cases[] = {
        {"undefined", FakeBrowser::nothing(NPVariantType_Void), "empty", "undefined"},
        {"null", FakeBrowser::nothing(NPVariantType_Null), "null", "null"},
        {"true", FakeBrowser::boolean(true), "bool", "true"},
        {"false", FakeBrowser::boolean(false), "bool", "false"},
        {"int32", FakeBrowser::integer(-5), "int32", "-5"},
        {"whole double", FakeBrowser::number(7), "double", "7"},
        {"fraction", FakeBrowser::number(2.5), "double", "2.5"},
        {"text",
         FakeBrowser::text("Gr\xC3\xBC\xC3\x9F"
                           "e"),
         "string",
         "\"Gr\xC3\xBC\xC3\x9F"
         "e\""},
        {"empty text", FakeBrowser::text(""), "string", "\"\""},
    };
    for (const PageValueCase& c : cases) {
        EXPECT_EQ(call("typeOf", {c.value}), std::string("\"") + c.pluginType + "\"") << c.name;
        // echo hands the value back, so each page value has to come back as it went.
        EXPECT_EQ(call("echo", {c.value}), c.echoed) << c.name;
    }
    // A text with a zero byte inside keeps its length.
    NPVariant withZero = FakeBrowser::text("ab");
    // The length covers the byte after the zero, so the bridge must go by the length and not stop
    // at the zero.
    withZero.value.stringValue.UTF8Length = 3;
    const char bytes[] = {'a', '\0', 'b'};
    withZero.value.stringValue.UTF8Characters = bytes;
    // The expected string is built with length 5, so the zero stays inside the quotes.
    EXPECT_EQ(call("echo", {withZero}), std::string("\"a\0b\"", 5));
}

TEST_F(BridgeTest, PluginValuesBecomePageValues) {
    ASSERT_TRUE(newInstance());
    // Integers that fit int32 arrive as Int32; u32 4000000000 and 2^40 = 1099511627776 are past it
    // and arrive as Double. A double holding a whole number, 3.0, arrives as Int32, while 0.25
    // stays a Double.
    const PluginValueCase cases[] = {
        {"u8", NPVariantType_Int32, "200"},
        {"i16", NPVariantType_Int32, "-2"},
        {"i64small", NPVariantType_Int32, "-7"},
        {"u32", NPVariantType_Double, "4000000000"},
        {"i64", NPVariantType_Double, "1099511627776"},
        {"double", NPVariantType_Double, "0.25"},
        {"wholeDouble", NPVariantType_Int32, "3"},
        {"bool", NPVariantType_Bool, "false"},
        {"text", NPVariantType_String,
         "\"gr\xC3\xBC\xC3\x9F"
         "e\""},
        {"emptyText", NPVariantType_String, "\"\""},
        {"null", NPVariantType_Null, "null"},
        {"empty", NPVariantType_Void, "undefined"},
        {"list", NPVariantType_Object, "[\"a\",1,2.5,true,null]"},
        {"emptyList", NPVariantType_Object, "[]"},
        {"map", NPVariantType_Object, "{\"result\":[{\"n\":3,\"serial\":\"FT1\"},7]}"},
    };
    for (const PluginValueCase& c : cases) {
        NPVariant result;
        NPVariant kind = FakeBrowser::text(c.kind);
        ASSERT_TRUE(m_browser->invoke(scriptable(), "make", {kind}, &result)) << c.kind;
        EXPECT_EQ(result.type, c.type) << c.kind;
        EXPECT_EQ(FakeBrowser::describe(result), c.text) << c.kind;
        // Each result holds a reference that has to be released.
        FakeBrowser::releaseVariant(result);
    }
    // No case raised a page exception.
    EXPECT_TRUE(m_browser->exceptions().empty());
}

TEST_F(BridgeTest, ListsAndMapsAreMadeThroughTheWindowsArrayAndObject) {
    ASSERT_TRUE(newInstance());
    NPVariant result;
    NPVariant kind = FakeBrowser::text("map");
    ASSERT_TRUE(m_browser->invoke(scriptable(), "make", {kind}, &result));
    ASSERT_EQ(result.type, NPVariantType_Object);
    // The outer map becomes a plain object, and its "result" list becomes a real array.
    EXPECT_FALSE(FakeBrowser::isArray(result.value.objectValue));
    NPVariant list;
    ASSERT_TRUE(m_browser->getProperty(result.value.objectValue, "result", &list));
    ASSERT_EQ(list.type, NPVariantType_Object);
    EXPECT_TRUE(FakeBrowser::isArray(list.value.objectValue));
    FakeBrowser::releaseVariant(list);
    FakeBrowser::releaseVariant(result);
}

TEST_F(BridgeTest, PageObjectsComeBackAsTheSameObject) {
    ASSERT_TRUE(newInstance());
    NPObject* pageObject = m_browser->newObject();
    NPVariant result;
    ASSERT_TRUE(m_browser->invoke(scriptable(), "echo", {FakeBrowser::object(pageObject)}, &result));
    ASSERT_EQ(result.type, NPVariantType_Object);
    // The very same NPObject pointer comes back, not a new object.
    EXPECT_EQ(result.value.objectValue, pageObject);
    FakeBrowser::releaseVariant(result);
    // On the plugin's side a page object has the type name "object".
    EXPECT_EQ(call("typeOf", {FakeBrowser::object(pageObject)}), "\"object\"");
    FakeBrowser::release(pageObject);
}

TEST_F(BridgeTest, APageArrayIsReadAsAListButNoOtherObject) {
    ASSERT_TRUE(newInstance());
    NPObject* numbers = m_browser->newArray();
    m_browser->put(numbers, "0", FakeBrowser::integer(1));
    m_browser->put(numbers, "1", FakeBrowser::number(2.5));
    m_browser->put(numbers, "2", FakeBrowser::integer(3));
    // 1 + 2.5 + 3 gives 6.5.
    EXPECT_EQ(call("sum", {FakeBrowser::object(numbers)}), "6.5");

    // An object that only looks like an array (it has a length) is no list.
    NPObject* lookalike = m_browser->newObject();
    // A huge length on an object that is not an array: the object is refused as a list.
    m_browser->put(lookalike, "length", FakeBrowser::integer(1000000000));
    EXPECT_EQ(call("sum", {FakeBrowser::object(lookalike)}), "throws: Invalid argument 1");
    // Text is not split into a list.
    EXPECT_EQ(call("sum", {FakeBrowser::text("1,2")}), "throws: Invalid argument 1");

    FakeBrowser::release(numbers);
    FakeBrowser::release(lookalike);
}

TEST_F(BridgeTest, AnOverlongPageArrayIsRefusedWithoutReadingIt) {
    ASSERT_TRUE(newInstance());
    NPObject* huge = m_browser->newArray();
    // Index 200000 gives the array length 200001 with only one element; the array is refused by
    // that length before any element is read.
    m_browser->put(huge, "200000", FakeBrowser::integer(1));  // length 200001, one element
    EXPECT_EQ(call("sum", {FakeBrowser::object(huge)}), "throws: Invalid argument 1");
    FakeBrowser::release(huge);
}
