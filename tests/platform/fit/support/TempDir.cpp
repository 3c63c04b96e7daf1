/*
 * Makes a uniquely named folder under the system temporary folder and removes its whole tree on
 * destruction.
 */
#include "tests/platform/fit/support/TempDir.h"

#include <boost/filesystem/operations.hpp>

namespace testsupport {

TempDir::TempDir()
    : m_path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("fit-test-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    boost::system::error_code ignored;
    // The error-code overload keeps the destructor from throwing; failures are dropped.
    boost::filesystem::remove_all(m_path, ignored);
}

}  // namespace testsupport
