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

}  // namespace

std::string getLocalAppDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsoluteVariable(dataHome)) return boost::filesystem::path(dataHome).string();
    const char* home = std::getenv("HOME");
    if (isAbsoluteVariable(home)) return (boost::filesystem::path(home) / ".local" / "share").string();
    return std::string();
}

}  // namespace win32
