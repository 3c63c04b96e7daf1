#include "platform/win32/PrivateFolders.h"

#include "tests/platform/fit/support/TempDir.h"

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <fstream>

namespace {

using testsupport::TempDir;
namespace fs = boost::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A fresh account: neither ~/.local nor anything below it. The home folder keeps its mode, every
// new level is the user's alone.
TEST(PrivateFoldersTest, MakesEveryMissingLevelForTheUserOnly) {
    TempDir home;
    ::chmod(home.path().c_str(), 0755);
    const fs::path folder = home.path() / ".local" / "share" / "Selvantrix";

    win32::createPrivateFolders(folder);

    EXPECT_EQ(modeOf(home.path()), 0755u);
    for (const fs::path& level : {home.path() / ".local", home.path() / ".local" / "share", folder})
        EXPECT_EQ(modeOf(level), 0700u) << level;

    // Once there, the path is no error and its modes stay as the user set them.
    ::chmod(folder.c_str(), 0750);
    EXPECT_NO_THROW(win32::createPrivateFolders(folder));
    EXPECT_NO_THROW(win32::createPrivateFolders(folder / ""));
    EXPECT_EQ(modeOf(folder), 0750u);
}

TEST(PrivateFoldersTest, AFileInTheWayIsAnError) {
    TempDir root;
    std::ofstream(root.file("plain")) << "x";
    for (const fs::path& folder : {root.path() / "plain", root.path() / "plain" / "data" / "Selvantrix"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_THROW(win32::createPrivateFolders(folder), fs::filesystem_error);
        EXPECT_TRUE(fs::is_regular_file(root.path() / "plain"));
    }
}

}  // namespace
