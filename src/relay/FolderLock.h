#pragma once
// Locks an output folder against other writers with an "InUse.dat" file
// holding the owner's 32-bit identifier (little endian).  The lock is taken
// by renaming a freshly written temporary file to "InUse.dat", which fails
// when the lock file exists already.
//
// On local and share folders the rename never replaces an existing lock
// file, so two writers cannot both succeed, and the lock is ours once the
// rename succeeded.  On FTP folders the servers' RNTO may replace an
// existing file; the content is checked after the rename to tell the loser,
// but a writer that checked just before the winner's rename could still
// believe it holds the lock until its next check.  Either way the content
// is checked before the lock file is removed.
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "notify/TraceLog.h"
#include "platform/Clock.h"
#include "platform/Reporter.h"
#include "platform/Status.h"
#include "transport/FileAccess.h"
#include "transport/FtpFile.h"

namespace pv {

// The in-flight record's key for a lock held: "<owner id in hex>\t<folder>".
// The first lock held is noted under this key, any further one under the key
// followed by a blank and its number ("lock 2").
inline constexpr const char* kInFlightLock = "lock";

struct LockSettings {
    int retryDelaySeconds = 5;     // "Lock Retry Delay Seconds": between looks at a taken lock
    int maxTimeOutMinutes = 240;   // "Lock Max Time Out Minutes": longest wait for one folder
    int maxInUseAgeMinutes = 60;   // "Lock Max InUse Age Minutes": an older lock file is broken
    // "DeleteOneInUse" on the command line: the first lock file met is
    // deleted without waiting.
    bool deleteOneInUse = false;
};

// A process may hold the locks of several folders at once (a publication
// locks every folder whose pages it rewrites); all carry one identifier,
// drawn afresh when the process takes a lock while it holds none.  Losing
// the race for a free folder to another writer is no failure: the lock is
// waited for as any lock found taken.
class FolderLock {
public:
    FolderLock(FileAccess& files, Reporter& reporter, TraceLog& trace, platform::Clock& clock,
               const std::atomic<bool>& exitFlag, LockSettings settings = {});

    // `place` is the folder (ending in a separator), or a file in it; the
    // work is done through `file`.  A failure comes back with the words for
    // the operator; the caller shows them.  Waiting for a lock and breaking
    // a stale one are shown as they happen.
    Status LockDir(CFTPFile& file, const Location& place);
    // Whether the folder's lock file holds our identifier; why not, if not.
    Status CheckDirLock(CFTPFile& file, const Location& place);
    // Removes the lock file, but only when it is ours.  One that could not
    // be removed stays noted in the in-flight record until it is: at the
    // next LockDir of its folder, or at the next start.
    void UnLockDir(CFTPFile& file, const Location& place);

    // After a crash: removes from the folder (place as for LockDir) the lock
    // candidate of ownerId, and the lock file when it holds ownerId (which
    // is shown).  A failure when the lock file could not be removed, or
    // could not be read (its server cannot be reached): the lock is then
    // noted again, and removed at the next LockDir of its folder or the next
    // start.
    Status ReleaseLeftover(CFTPFile& file, const Location& place, uint32_t ownerId);

    uint32_t OwnerId() const { return m_ownerId; }
    static Location FolderOf(const Location& place) { return place.IsFolder() ? place : place.Folder(); }
    // Whether an in-flight record key notes a lock.
    static bool IsLockKey(const std::string& key);

private:
    enum class OwnerRead { unopened, tooShort, read };
    // How one try at a free folder ended.
    enum class Attempt { taken, lost, renameFailed, failed };
    // A rename can lose to a writer that lets go before we look again, and
    // with short locks that can happen a few times running; only a rename
    // that keeps failing in a free folder is a failure of its own.
    static constexpr int kMaxUnexplainedRenames = 10;
    struct HeldLock {
        std::string folder;  // as shown
        std::string key;     // of its in-flight record entry
    };
    // A lock an earlier run left that could not be removed yet.
    struct LeftLock {
        HeldLock lock;
        uint32_t ownerId = 0;
    };
    Status WaitUntilFree(CFTPFile& file, const Location& folder, int64_t deadline);
    Status WaitOnce(const Location& folder, int64_t deadline);
    Attempt TryToTake(CFTPFile& file, const Location& folder, Status& failure);
    std::string FreeKey() const;
    bool Holds(const Location& folder) const;
    void ReleaseLeftLock(CFTPFile& file, const Location& folder);
    Status RemoveLeftover(CFTPFile& file, const Location& folder, uint32_t ownerId);
    static bool IsNotOurs(CFTPFile& file, const Location& folder, const Status& check);
    OwnerRead ReadOwner(const Location& folder, uint32_t& id);
    Status CheckLocked(const Location& folder);
    Status CheckTakenLock(const Location& folder);
    Status WriteCandidate(const Location& candidate);
    bool IsStale(CFTPFile& file, const Location& lockFile, const Location& folder);
    int64_t NowMilliseconds() const;

    FileAccess& m_files;
    Reporter& m_reporter;
    TraceLog& m_trace;
    platform::Clock& m_clock;
    const std::atomic<bool>& m_exit;
    const LockSettings m_settings;
    bool m_deleteOneInUse;  // until the first lock file met is deleted
    uint32_t m_ownerId = 0;
    std::mt19937 m_salt;  // the random part of owner identifiers
    std::vector<HeldLock> m_held;
    std::vector<LeftLock> m_left;
};

}  // namespace pv
