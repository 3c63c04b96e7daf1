#pragma once

#include <string>

namespace win32 {

// The per-user folder for application data, as the base-directory rules find it.
struct LocalAppDataFolder {
    // $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share (HOME also
    // absolute); empty when neither can be found.
    std::string path;
    // When path is empty: what is wrong with the two variables (a relative XDG_DATA_HOME is
    // ignored, a relative HOME is no home).
    std::string problem;
};

// The folder is not created here.
LocalAppDataFolder findLocalAppDataFolder();

}  // namespace win32
