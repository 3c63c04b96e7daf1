#pragma once

#include <boost/filesystem/path.hpp>

namespace win32 {

// Makes `folder` and every missing folder above it, each new one readable by the user only
// (0700, as the base-directory rules ask for per-user data); folders that exist keep their modes.
// A fresh account has no ~/.local/share yet, so the data folder's parents cannot be taken for
// granted. Throws boost::filesystem::filesystem_error when a level cannot be made, for example
// when a file is in the way.
void createPrivateFolders(const boost::filesystem::path& folder);

}  // namespace win32
