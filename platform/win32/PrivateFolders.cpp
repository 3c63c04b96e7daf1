/*
 * Creates a folder and its missing ancestors top-down: the recursion reaches the highest missing
 * level first, so each mkdir with mode 0700 runs only once the folder above it exists. A level
 * that is already a folder ends the recursion there.
 */
#include "platform/win32/PrivateFolders.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <sys/stat.h>

#include <cerrno>

namespace win32 {
namespace {

constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

bool isFolder(const boost::filesystem::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void createPrivateFolders(const boost::filesystem::path& folder) {
    if (isFolder(folder)) return;
    const boost::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) createPrivateFolders(parent);
    if (::mkdir(folder.c_str(), PRIVATE_FOLDER_MODE) == 0) return;
    // errno is copied at once, because the stat call in isFolder below may overwrite it.
    const int error = errno;
    // Another download may have made it in the meantime.
    if (error == EEXIST && isFolder(folder)) return;
    throw boost::filesystem::filesystem_error("create folder", folder,
                                              boost::system::error_code(error, boost::system::generic_category()));
}

}  // namespace win32
