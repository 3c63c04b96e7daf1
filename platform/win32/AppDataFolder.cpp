#include "platform/win32/AppDataFolder.h"

#include <boost/filesystem/path.hpp>

#include <cstdlib>

namespace win32 {
namespace {

// A relative value would resolve against whatever the browser's working folder happens to be,
// which the base-directory rules treat as unset.
bool isAbsoluteVariable(const char* value) {
    return value != nullptr && *value != '\0' && boost::filesystem::path(value).is_absolute();
}

// What keeps a variable that is not absolute from naming a folder.
std::string unusable(const std::string& name, const char* value) {
    if (value == nullptr) return name + " is not set";
    if (*value == '\0') return name + " is empty";
    return name + " is a relative path";
}

}  // namespace

LocalAppDataFolder findLocalAppDataFolder() {
    LocalAppDataFolder found;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (isAbsoluteVariable(dataHome))
        found.path = boost::filesystem::path(dataHome).string();
    else if (isAbsoluteVariable(home))
        found.path = (boost::filesystem::path(home) / ".local" / "share").string();
    else if (dataHome == nullptr && home == nullptr)
        found.problem = "neither XDG_DATA_HOME nor HOME is set";
    else
        found.problem = unusable("XDG_DATA_HOME", dataHome) + " and " + unusable("HOME", home);
    return found;
}

}  // namespace win32
