/*
 * Checks which folder findLocalAppDataFolder picks and what problem it reports when it finds none.
 * Each case sets XDG_DATA_HOME and HOME to its values, then compares the returned path and
 * problem. SavedVariable records each variable before the cases change it and puts it back when
 * the test ends, so later tests see the environment as it was.
 */
#include "platform/win32/AppDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Puts an environment variable back the way the test found it.
class SavedVariable {
public:
    // The value is copied into a string at once; an unset variable leaves m_value empty, which
    // differs from a variable set to empty text.
    explicit SavedVariable(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name)) m_value = value;
    }
    // On destruction it sets the variable back to the saved value, or unsets it if it was unset,
    // whatever the cases left behind.
    ~SavedVariable() { assign(m_name, m_value); }

    // Overwrites any current value, or removes the variable when the optional is empty; an empty
    // string stays set as empty text, which the empty cases rely on.
    static void assign(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Held as a pointer, so the name must outlive the object; the literals passed here do.
    const char* m_name;
    std::optional<std::string> m_value;
};

struct FolderCase {
    const char* name;
    // nullopt leaves the variable unset for the case.
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    // Empty when no folder is found; problem is empty whenever one is.
    std::string expected;
    std::string problem;
};

// A relative XDG_DATA_HOME is ignored and a relative HOME is no home; when no folder is left, the
// problem names what is wrong with each variable.
TEST(AppDataFolderTest, FollowsTheBaseDirectoryRulesAndSaysWhatIsWrong) {
    // Both are declared before the loop, so they restore each variable once, after all the cases
    // have run.
    SavedVariable savedDataHome("XDG_DATA_HOME");
    SavedVariable savedHome("HOME");
    const FolderCase cases[] = {
        {"data home wins", std::string("/data/home"), std::string("/home/u"), "/data/home", ""},
        {"home when data home unset", std::nullopt, std::string("/home/u"), "/home/u/.local/share", ""},
        {"home when data home empty", std::string(""), std::string("/home/u"), "/home/u/.local/share", ""},
        {"relative data home ignored", std::string("rel/data"), std::string("/home/u"), "/home/u/.local/share", ""},
        {"data home without home", std::string("/data/home"), std::nullopt, "/data/home", ""},
        {"data home with a relative home", std::string("/data/home"), std::string("home/u"), "/data/home", ""},
        {"neither set", std::nullopt, std::nullopt, "", "neither XDG_DATA_HOME nor HOME is set"},
        {"relative home", std::nullopt, std::string("home/u"), "",
         "XDG_DATA_HOME is not set and HOME is a relative path"},
        {"relative data home, no home", std::string("rel/data"), std::nullopt, "",
         "XDG_DATA_HOME is a relative path and HOME is not set"},
        {"both relative", std::string("rel/data"), std::string("home/u"), "",
         "XDG_DATA_HOME is a relative path and HOME is a relative path"},
        {"empty data home, empty home", std::string(""), std::string(""), "",
         "XDG_DATA_HOME is empty and HOME is empty"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SavedVariable::assign("XDG_DATA_HOME", c.dataHome);
        SavedVariable::assign("HOME", c.home);
        const win32::LocalAppDataFolder found = win32::findLocalAppDataFolder();
        EXPECT_EQ(c.expected, found.path);
        EXPECT_EQ(c.problem, found.problem);
    }
}

}  // namespace
