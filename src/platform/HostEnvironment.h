#pragma once
// What the platform layer keeps between calls: the path map (drive table,
// share root) and the index of folder names used to look names up without
// regard to case.  The service makes one at start-up and hands it, as a
// HostFiles, to everything that works on the operator's paths; a test makes
// its own.
#include <mutex>
#include <string>

#include "platform/CrossDeviceFolders.h"
#include "platform/FileSystem.h"
#include "platform/FolderCaseIndex.h"
#include "platform/HostPath.h"

namespace pv::platform {

class HostEnvironment {
public:
    HostEnvironment() = default;
    explicit HostEnvironment(PathMapSettings map) : m_map(std::move(map)) {}
    HostEnvironment(const HostEnvironment&) = delete;
    HostEnvironment& operator=(const HostEnvironment&) = delete;

    // Set from the settings before any path that names a drive or a share
    // is used.
    void SetPathMap(const PathMapSettings& map);
    PathMapSettings PathMap() const;
    // The host folder of a drive letter (either case); false when unmapped.
    bool DriveFolder(char letter, std::string& folder) const;
    // The share root; empty when none is set.
    std::string ShareRoot() const;
    // The host folder that relative paths hang off (the service's working
    // folder); empty: the process's current folder.
    void SetRelativeBase(const std::string& hostFolder);
    std::string RelativeBase() const;

    FolderCaseIndex& Names() { return m_names; }
    // The pairs of folders between which a rename or the kernel's copy was
    // found not to work.
    CrossDeviceFolders& CrossDevice() { return m_crossDevice; }

private:
    mutable std::mutex m_mapMutex;
    PathMapSettings m_map;
    std::string m_relativeBase;
    FolderCaseIndex m_names;
    CrossDeviceFolders m_crossDevice;
};

// One piece of work in a few folders, such as relaying one file to one
// output: taking the lock, drawing a number, copying, unlocking.  While a
// batch lives, each folder's names are checked against the folder once, at
// the first lookup that needs them; later lookups use what was seen then,
// with this process's own changes applied.  A name another program gives a
// file in the meantime (in other letter case than ours) is seen by the next
// batch.  Batches may nest; the outermost one counts.
class LookupBatch {
public:
    explicit LookupBatch(const HostFiles& files) : m_env(files.Environment()) {
        if (m_env) m_env->Names().BeginBatch();
    }
    ~LookupBatch() {
        if (m_env) m_env->Names().EndBatch();
    }
    LookupBatch(const LookupBatch&) = delete;
    LookupBatch& operator=(const LookupBatch&) = delete;

private:
    HostEnvironment* m_env;
};

}  // namespace pv::platform
