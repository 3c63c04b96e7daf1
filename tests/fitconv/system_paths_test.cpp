#include "platform/firebreath/SystemPaths.h"
#include "platform/firebreath/script_error.h"

#include "tests/platform/fit/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using testsupport::ScopedVariable;

TEST(SystemPaths, PutsTheNameBelowThePerUserDataFolder) {
    const struct {
        const char* name;
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {"data home set", "/data/home", "/home/rider", "/data/home/Selvantrix"},
        {"data home relative: taken as unset", "data", "/home/rider", "/home/rider/.local/share/Selvantrix"},
        {"data home empty", "", "/home/rider", "/home/rider/.local/share/Selvantrix"},
        {"no data home", std::nullopt, "/home/rider", "/home/rider/.local/share/Selvantrix"},
    };
    for (const auto& c : cases) {
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(FB::System::getLocalAppDataPath("Selvantrix"), c.expected) << c.name;
    }
}

TEST(SystemPaths, ThrowsAScriptErrorWhenNoFolderCanBeFound) {
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("rider")}) {
        ScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
        ScopedVariable homeVariable("HOME", home);
        EXPECT_THROW(FB::System::getLocalAppDataPath("Selvantrix"), FB::script_error);
    }
}

}  // namespace
