/*
 * Turns the per-user data folder that findLocalAppDataFolder reports into one application's path,
 * or throws a script_error carrying the reported problem.
 */
#include "platform/firebreath/SystemPaths.h"

#include "platform/firebreath/script_error.h"
#include "platform/win32/AppDataFolder.h"

#include <boost/filesystem/path.hpp>

namespace FB {
namespace System {

std::string getLocalAppDataPath(const std::string& appName) {
    const win32::LocalAppDataFolder base = win32::findLocalAppDataFolder();
    if (base.path.empty()) throw script_error("no per-user data folder: " + base.problem);
    boost::filesystem::path folder(base.path);
    // An empty appName yields the base folder itself.
    if (!appName.empty()) folder /= appName;
    return folder.string();
}

}  // namespace System
}  // namespace FB
