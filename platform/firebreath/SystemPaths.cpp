#include "platform/firebreath/SystemPaths.h"

#include "platform/firebreath/script_error.h"
#include "platform/win32/AppDataFolder.h"

#include <boost/filesystem/path.hpp>

namespace FB {
namespace System {

std::string getLocalAppDataPath(const std::string& appName) {
    const std::string base = win32::getLocalAppDataFolder();
    if (base.empty()) throw script_error("no per-user data folder: neither XDG_DATA_HOME nor HOME is set");
    boost::filesystem::path folder(base);
    if (!appName.empty()) folder /= appName;
    return folder.string();
}

}  // namespace System
}  // namespace FB
