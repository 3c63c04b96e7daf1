#pragma once

#include <string>

namespace win32 {

// The per-user folder for application data: $XDG_DATA_HOME when it is set to an absolute path,
// else $HOME/.local/share (HOME also absolute); empty when neither can be found. The folder is
// not created here.
std::string getLocalAppDataFolder();

}  // namespace win32
