#pragma once
// One running service per working folder, whoever started it: the service
// holds an flock'ed file in its working folder for as long as it runs.  The
// lock goes with the process that held it (a kill -9 or a power cut frees
// it), so a file left behind by a dead process is free to take.  While it
// is held the file says who holds it, for the message a refused start shows;
// a clean end leaves it empty.
//
// The file is readable by everyone, so that a user who may not write the
// folder (a desktop user beside the system service) can still find it held.
#include <string>

#include "platform/FileSystem.h"

namespace pv::platform {

class WorkingFolderLock {
public:
    // The lock file's name.  Hidden and ours alone: a folder scan never
    // takes it for input, wherever it lies.
    static constexpr const char* kFileName = ".pvinstance.lock";

    WorkingFolderLock() = default;
    ~WorkingFolderLock();
    WorkingFolderLock(const WorkingFolderLock&) = delete;
    WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

    // Takes the lock file at path (created when missing), without waiting:
    // ok when this process now serves the folder, busy when a running
    // process serves it, another failure when the lock file cannot be used.
    Status Acquire(const HostFiles& files, const std::string& path);
    bool Held() const { return m_fd >= 0; }
    // Who holds the lock file at path, as its holder wrote it: "process 1234
    // of user pressvane"; empty when it does not say.
    static std::string Holder(const HostFiles& files, const std::string& path);

private:
    void WriteHolder();

    int m_fd = -1;
};

}  // namespace pv::platform
