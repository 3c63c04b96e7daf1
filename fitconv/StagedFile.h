// A file written beside its final name under a hidden name of its own, which takes the final name
// only once it is whole and on disk. A write that fails part-way (disk full, quota, the process
// killed) so leaves a file of the same name that was there before as it was, byte for byte.
// The staging name is "." + the final name + "." + the writer's process id + "-" + a count. A
// process killed while it writes leaves its staging file; removeAbandoned, run before the next
// write into the folder, takes it away.
#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <system_error>

class StagedFile {
public:
    // Removes from `folder` the staging files that writers now gone left behind: regular files
    // (a link is neither followed nor removed) owned by this process's effective user, named as
    // this class names them for a final name that `isFinalName` accepts, whose process id no
    // process holds now. One whose id a process holds stays: a living writer's (this process's
    // own, another user's), and one whose id an unrelated process took over, until that process
    // ends too. Ids are as this process sees them: a writer in another pid namespace sharing the
    // folder looks gone, and its write would fail. Best effort and silent: what cannot be read or
    // removed stays.
    static void removeAbandoned(const boost::filesystem::path& folder,
                                const std::function<bool(const std::string& finalName)>& isFinalName);

    // Creates the staging file in the final name's folder, open to its owner and to others as the
    // umask allows, as a plain new file is; when it replaces a file, with that file's permissions.
    explicit StagedFile(const boost::filesystem::path& target);
    // Removes the staging file unless it took the final name, so no failure leaves one behind.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool isCreated() const { return m_descriptor >= 0; }
    // Why the staging file could not be made; empty once it was.
    std::error_code createError() const { return m_createError; }
    // Where the writer writes, under a name no other download uses.
    const std::string& path() const { return m_path; }
    // The commit comes in three steps, so that the syncs, the long waits for the disk, stay out of
    // whatever lock the caller holds while the file takes its name. On failure the error tells
    // why, and the staging file goes with this object.
    //
    // Puts what was written onto the disk and closes the staging file.
    std::error_code sync();
    // Gives the synced file its final name: one rename, with no sync of its own. The file system
    // may still make it wait (for its journal, or for a network folder's server).
    std::error_code takeName();
    // Makes the new name itself survive a crash, once the file has taken it; the file is whole by
    // then, so a failure here is no reason to fail the write.
    void syncName();

private:
    boost::filesystem::path m_target;
    std::string m_path;
    int m_descriptor = -1;
    std::error_code m_createError;
    bool m_synced = false;     // on disk, the descriptor closed
    bool m_committed = false;  // under the final name
};
