// The factory and the identity the browsers read.
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "plugin/KestovanOrvekPlugin.h"
#include "plugin/PluginFactory.h"
#include "plugin/PluginIdentity.h"

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <map>
#include <string>

// Only the exact type string gets the description. A trailing space, other letter case, another
// type or an empty string all give an empty one, while the name never depends on the argument.
TEST(PluginIdentity, DescribesItsOwnMimeTypeOnlyAndHasOneName) {
    const struct {
        const char* mimetype;
        const char* description;
    } cases[] = {
        {"application/x-kestovanorvekplugin", "Web plugin for Kestovan Orvek activity import"},
        {"", ""},
        {"application/x-other", ""},
        {"application/x-kestovanorvekplugin ", ""},
        {"APPLICATION/X-KESTOVANORVEKPLUGIN", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getPluginDescription(c.mimetype), c.description) << '"' << c.mimetype << '"';
        EXPECT_EQ(getPluginName(c.mimetype), "Kestovan Orvek Plugin") << '"' << c.mimetype << '"';
    }
    // The lookups leave the module's map filled, and the unknown types asked for did not overwrite
    // its own entry.
    EXPECT_TRUE(mimeDescriptionMapInitialized);
    // Asking did not change the description of the module's own type.
    EXPECT_EQ(mimeDescriptionMap["application/x-kestovanorvekplugin"], "Web plugin for Kestovan Orvek activity import");
    EXPECT_FALSE(pluginGuiEnabled());
    // Each entry is the type, an empty extension field and the description, joined by colons and
    // ended by a semicolon.
    EXPECT_EQ(getMimeDescriptionList(),
              "application/x-kestovanorvekplugin::Web plugin for Kestovan Orvek activity import;");
}

// Entries split on semicolons and fields on colons. Only an entry with at least three fields adds
// its type, using the third field, so "a/b::one:extra" maps a/b to "one" and "a/b:::" keeps an
// empty description.
TEST(PluginIdentity, MimeListEntriesWithoutADescriptionAddNothing) {
    typedef std::map<std::string, std::string> Map;
    const struct {
        const char* list;
        Map expected;
    } cases[] = {
        {"application/x-kestovanorvekplugin::Web plugin for Kestovan Orvek activity import;",
         {{"application/x-kestovanorvekplugin", "Web plugin for Kestovan Orvek activity import"}}},
        {"", {}},
        {";;", {}},
        {"a/b:ext;", {}},  // two fields: type and extensions only
        {"a/b;c/d:e", {}},
        {"a/b:x:first;a/b:y:second;", {{"a/b", "second"}}},  // a later entry replaces an earlier one
        {"a/b::one:extra;c/d:cd:two", {{"a/b", "one"}, {"c/d", "two"}}},
        {"a/b:::", {{"a/b", ""}}},
    };
    for (const auto& c : cases) {
        Map map;
        addMimeDescriptions(c.list, map);
        EXPECT_EQ(map, c.expected) << '"' << c.list << '"';
    }
}

// One factory serves the whole module: both calls return the same pointer, and it is a
// PluginFactory.
TEST(PluginFactory, OneFactoryMakesANewPluginObjectForAnyMimeType) {
    FB::FactoryBasePtr factory = getFactoryInstance();
    ASSERT_TRUE(factory);
    EXPECT_EQ(getFactoryInstance(), factory);
    EXPECT_TRUE(boost::dynamic_pointer_cast<PluginFactory>(factory));

    auto host = boost::make_shared<FB::TestBrowserHost>();
    // Any type, even plain text or an empty string, yields a plugin object of the same class, and
    // each call makes a new one.
    FB::PluginCorePtr first = factory->createPlugin("application/x-kestovanorvekplugin");
    FB::PluginCorePtr second = factory->createPlugin("text/plain");
    FB::PluginCorePtr third = factory->createPlugin("");
    for (const FB::PluginCorePtr& plugin : {first, second, third}) {
        ASSERT_TRUE(boost::dynamic_pointer_cast<KestovanOrvekPlugin>(plugin));
        plugin->SetHost(host);
    }
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);

    // The module-wide hooks change nothing and may run again and again.
    for (int round = 0; round < 2; ++round) {
        // Two rounds of initialize and deinitialize must leave the factory's later answers
        // unchanged.
        factory->globalPluginInitialize();
        factory->globalPluginDeinitialize();
    }
    EXPECT_EQ(factory->getPluginName(""), "Kestovan Orvek Plugin");
    EXPECT_EQ(factory->getPluginDescription("application/x-kestovanorvekplugin"),
              "Web plugin for Kestovan Orvek activity import");
    EXPECT_FALSE(factory->pluginGuiEnabled());
}
