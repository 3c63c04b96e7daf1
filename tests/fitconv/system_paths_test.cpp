/*
 * Checks where FB::System::getLocalAppDataPath puts a name: below XDG_DATA_HOME when it is
 * absolute and not empty, otherwise below HOME/.local/share. When neither gives an absolute
 * folder, it must throw FB::script_error with a message naming the cause. ScopedVariable sets or
 * unsets each variable for one case.
 */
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
        // Both variables are set per case and given back when the case ends, so cases do not leak
        // into one another.
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(FB::System::getLocalAppDataPath("Selvantrix"), c.expected) << c.name;
    }
}

TEST(SystemPaths, ThrowsAScriptErrorSayingWhyNoFolderCanBeFound) {
    const struct {
        std::optional<std::string> home;
        std::string message;
    } cases[] = {
        {std::nullopt, "no per-user data folder: neither XDG_DATA_HOME nor HOME is set"},
        {"rider", "no per-user data folder: XDG_DATA_HOME is not set and HOME is a relative path"},
    };
    for (const auto& c : cases) {
        // XDG_DATA_HOME is unset in both cases, so only HOME decides the outcome.
        ScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
        ScopedVariable homeVariable("HOME", c.home);
        try {
            FB::System::getLocalAppDataPath("Selvantrix");
            // Reached only when no error was thrown.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const FB::script_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
