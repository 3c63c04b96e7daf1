// FB::System: where the plugin may keep files of its own.
#pragma once

#include <string>

namespace FB {
namespace System {

// The per-user data folder with `appName` below it: $XDG_DATA_HOME/appName when XDG_DATA_HOME is
// set to an absolute path, else $HOME/.local/share/appName. Neither folder is created here.
// Throws FB::script_error when no per-user data folder can be found, saying what is wrong with the
// two variables.
std::string getLocalAppDataPath(const std::string& appName);

}  // namespace System
}  // namespace FB
