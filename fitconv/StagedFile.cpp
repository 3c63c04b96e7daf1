#include "fitconv/StagedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>

namespace {

// Names already taken (a staging file left by a killed process) are skipped; this many tries
// means something else is wrong.
constexpr int NAME_ATTEMPTS = 100;
constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the umask, as for any file the user makes

std::atomic<unsigned> g_stagingCount{0};

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// Whether the process of that id is gone. A process of another user answers EPERM: it lives.
bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void StagedFile::removeAbandoned(const boost::filesystem::path& folder,
                                 const std::function<bool(const std::string& finalName)>& isFinalName) {
    // The names the constructor gives, the numbers as std::to_string writes them: no id 0, which
    // kill would take for the process group.
    static const std::regex STAGING_NAME(R"(\.(.+)\.([1-9][0-9]{0,9})-(0|[1-9][0-9]{0,9}))");
    const int folderDescriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) return;
    DIR* entries = ::fdopendir(folderDescriptor);
    if (!entries) {
        ::close(folderDescriptor);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        std::smatch parts;
        if (!std::regex_match(name, parts, STAGING_NAME) || !isFinalName(parts[1].str())) continue;
        const long long pid = std::strtoll(parts[2].str().c_str(), nullptr, 10);
        if (pid > std::numeric_limits<pid_t>::max()) continue;
        struct stat status;
        if (::fstatat(folderDescriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != user)
            continue;
        if (isGone(static_cast<pid_t>(pid))) ::unlinkat(folderDescriptor, name.c_str(), 0);
    }
    ::closedir(entries);
}

StagedFile::StagedFile(const boost::filesystem::path& target) : m_target(target) {
    // Hidden, so the user's other programs do not pick up a half-written ride; the process id and a
    // count keep two downloads apart, O_EXCL makes sure of it.
    const std::string stem =
        (target.parent_path() / ("." + target.filename().string())).string() + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < NAME_ATTEMPTS && m_descriptor < 0; ++attempt) {
        const std::string candidate = stem + std::to_string(g_stagingCount++);
        m_descriptor = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (m_descriptor >= 0)
            m_path = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (m_descriptor < 0) {
        m_createError = lastError();
        return;
    }
    // Replacing a file by renaming must not widen what its owner had narrowed.
    struct stat replaced;
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        ::fchmod(m_descriptor, replaced.st_mode & 07777);
}

StagedFile::~StagedFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    if (!m_path.empty() && !m_committed) ::unlink(m_path.c_str());
}

std::error_code StagedFile::sync() {
    if (m_descriptor < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (::fsync(m_descriptor) != 0) return lastError();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0) return lastError();
    m_synced = true;
    return std::error_code();
}

std::error_code StagedFile::takeName() {
    if (!m_synced) return std::make_error_code(std::errc::bad_file_descriptor);
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) return lastError();
    m_committed = true;
    return std::error_code();
}

void StagedFile::syncName() {
    if (!m_committed) return;
    const boost::filesystem::path folder = m_target.parent_path();
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}
