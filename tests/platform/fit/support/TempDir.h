// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test that made it.
#pragma once

#include <boost/filesystem/path.hpp>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    boost::filesystem::path m_path;
};

}  // namespace testsupport
