#include "relay/FolderLock.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "transport/Credentials.h"

namespace pv {

namespace {

constexpr const char* kLockName = "InUse.dat";

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

uint32_t LittleEndian32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The file a lock is written to before it is renamed to "InUse.dat".
std::string CandidateName(uint32_t ownerId) { return "InUse" + Hex(ownerId) + ".tmp"; }

}  // namespace

FolderLock::FolderLock(FileAccess& files, Reporter& reporter, TraceLog& trace, platform::Clock& clock,
                       const std::atomic<bool>& exitFlag, LockSettings settings)
    : m_files(files),
      m_reporter(reporter),
      m_trace(trace),
      m_clock(clock),
      m_exit(exitFlag),
      m_settings(settings),
      m_deleteOneInUse(settings.deleteOneInUse),
      m_salt(std::random_device{}()) {}

int64_t FolderLock::NowMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.Steady().time_since_epoch()).count();
}

bool FolderLock::IsStale(CFTPFile& file, const Location& lockFile, const Location& folder) {
    std::string name;
    const int handle = file.FindFirst(lockFile.Folder(), lockFile.Name(), name);
    const std::time_t modified = name.empty() ? 0 : file.GetFindFileTime(handle);
    file.FindClose(handle);
    if (name.empty()) return false;
    const long long ageMinutes = (m_clock.NowSeconds() - modified) / 60;
    if (ageMinutes < m_settings.maxInUseAgeMinutes) return false;
    m_reporter.Status("Lock file is too old in folder " + folder.Display() + ". We are deleting it.", true);
    return true;
}

// A candidate that could not be written whole (a full disk) is no lock.
Status FolderLock::WriteCandidate(const Location& candidate) {
    CFTPFile writer(m_files);
    const unsigned mode = platform::File::modeWrite | platform::File::modeCreateNew | platform::File::modeCreate;
    if (Status opened = writer.OpenFile(candidate, mode); !opened.ok()) return opened;
    const unsigned char bytes[4] = {static_cast<unsigned char>(m_ownerId), static_cast<unsigned char>(m_ownerId >> 8),
                                    static_cast<unsigned char>(m_ownerId >> 16),
                                    static_cast<unsigned char>(m_ownerId >> 24)};
    const bool written = writer.Write(bytes, 4);
    if (writer.Close() && written) return Status::OK();
    return Status::IoError(writer.ErrorText());
}

Status FolderLock::LockDir(CFTPFile& file, const Location& place) {
    TraceScope scope(m_trace, "CPressvaneDlg::LockDir - Lock directory");
    const Location folder = FolderOf(place);
    // A lock of ours that could not be removed at its unlock (its server
    // went away) is removed now, rather than waited for.
    if (Holds(folder)) UnLockDir(file, folder);
    ReleaseLeftLock(file, folder);
    const int64_t deadline = NowMilliseconds() + static_cast<int64_t>(m_settings.maxTimeOutMinutes) * 60000;
    int unexplained = 0;  // renames that failed in a row with no lock file to show for it
    for (;;) {
        if (Status free = WaitUntilFree(file, folder, deadline); !free.ok()) return free;
        Status failure;
        switch (TryToTake(file, folder, failure)) {
            case Attempt::taken:
                return Status::OK();
            case Attempt::failed:
                return failure;
            case Attempt::lost:
                break;  // another writer took it first: wait for it as for any lock
            case Attempt::renameFailed:
                // The winner may have let go already; a rename that keeps
                // failing in a free folder is a failure of its own.
                if (++unexplained >= kMaxUnexplainedRenames) return failure;
                if (Status waited = WaitOnce(folder, deadline); !waited.ok()) return waited;
                break;
        }
    }
}

// One step of the wait for a folder: false when the wait is over.
Status FolderLock::WaitOnce(const Location& folder, int64_t deadline) {
    const std::string& shown = folder.Display();
    if (NowMilliseconds() > deadline)
        return Status::Busy("Can't lock dest folder " + shown + ".\nMax TimeOut was reached.");
    if (m_exit) return Status::Aborted();
    m_reporter.Status("Waiting for access to dest folder " + shown + ".", true);
    m_clock.SleepFor(std::chrono::seconds(std::max(1, m_settings.retryDelaySeconds)));
    return Status::OK();
}

// Until the folder has no lock file (a stale one is broken), or the wait is
// over.
Status FolderLock::WaitUntilFree(CFTPFile& file, const Location& folder, int64_t deadline) {
    const std::string& shown = folder.Display();
    const Location lockFile = folder.Join(kLockName);
    for (;;) {
        const platform::Existence state = file.ExistState(lockFile);
        if (state == platform::Existence::present && m_deleteOneInUse) {
            file.Remove(lockFile);
            m_deleteOneInUse = false;
            continue;
        }
        if (state == platform::Existence::present && !(IsStale(file, lockFile, folder) && file.Remove(lockFile) == 0)) {
            if (Status waited = WaitOnce(folder, deadline); !waited.ok()) return waited;
            continue;
        }
        if (state == platform::Existence::unknown)
            return Status::IoError("Can't lock dest folder " + shown + ".\nIts lock file could not be checked.")
                .WithDetail(file.ErrorText());
        return Status::OK();
    }
}

// One try at a folder found free: our candidate renamed to the lock file.
FolderLock::Attempt FolderLock::TryToTake(CFTPFile& file, const Location& folder, Status& failure) {
    const std::string& shown = folder.Display();
    const Location lockFile = folder.Join(kLockName);
    // The tick count alone can repeat between machines started together.
    if (m_held.empty()) m_ownerId = static_cast<uint32_t>(NowMilliseconds()) ^ (m_salt() & 0xFFFF0000u);
    const Location candidate = folder.Join(CandidateName(m_ownerId));
    const std::string key = FreeKey();
    // Noted before anything is written, so that a crash from here on leaves
    // nothing that the next start cannot find and take away.
    m_files.NoteInFlight(key, Hex(m_ownerId) + "\t" + shown);
    if (Status written = WriteCandidate(candidate); !written.ok()) {
        file.Remove(candidate);
        m_files.ClearInFlight(key);
        failure = Status::IoError("Can't create lock file in folder " + shown + ".").WithDetail(written.message());
        return Attempt::failed;
    }
    if (file.Rename(candidate, lockFile) != 0) {
        const std::string why = file.ErrorText();
        file.Remove(candidate);
        m_files.ClearInFlight(key);
        // The rename fails when another writer's lock file got there first.
        if (file.ExistState(lockFile) == platform::Existence::present) return Attempt::lost;
        failure = Status::Busy("Can't rename lock file in folder " + shown + ".").WithDetail(why);
        return Attempt::renameFailed;
    }
    const Status check = CheckTakenLock(folder);
    if (check.ok()) {
        m_held.push_back({shown, key});
        return Attempt::taken;
    }
    m_files.ClearInFlight(key);
    // An FTP server's rename may have put another writer's lock over ours.
    if (check.code() == Status::Code::busy) return Attempt::lost;
    failure = check.WithDetail("Lock file wasn't ours in folder " + shown + ".");
    return Attempt::failed;
}

std::string FolderLock::FreeKey() const {
    for (int number = 1;; ++number) {
        const std::string key = number == 1 ? std::string(kInFlightLock)
                                            : std::string(kInFlightLock) + " " + std::to_string(number);
        if (std::none_of(m_held.begin(), m_held.end(), [&](const HeldLock& held) { return held.key == key; }) &&
            std::none_of(m_left.begin(), m_left.end(), [&](const LeftLock& left) { return left.lock.key == key; }))
            return key;
    }
}

bool FolderLock::IsLockKey(const std::string& key) {
    const std::string_view base = kInFlightLock;
    if (key == base) return true;
    return key.size() > base.size() + 1 && key.compare(0, base.size(), base) == 0 && key[base.size()] == ' ' &&
           key.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

// The identifier in the folder's lock file.
FolderLock::OwnerRead FolderLock::ReadOwner(const Location& folder, uint32_t& id) {
    CFTPFile lock(m_files);
    if (!lock.Open(folder.Join(kLockName), platform::File::modeRead | platform::File::typeBinary))
        return OwnerRead::unopened;
    unsigned char bytes[4] = {0, 0, 0, 0};
    const int64_t got = lock.ReadAt(0, bytes, 4);
    lock.Close();
    if (got < 4) return OwnerRead::tooShort;
    id = LittleEndian32(bytes);
    return OwnerRead::read;
}

// The lock and the lock candidate a process that died left in a folder; the
// lock file goes only when it still holds that process's identifier.  One
// that cannot be removed or read yet stays noted, under a key of its own.
Status FolderLock::ReleaseLeftover(CFTPFile& file, const Location& place, uint32_t ownerId) {
    const Location folder = FolderOf(place);
    const Status removed = RemoveLeftover(file, folder, ownerId);
    if (removed.ok()) return removed;
    const std::string key = FreeKey();
    m_files.NoteInFlight(key, Hex(ownerId) + "\t" + folder.Display());
    m_left.push_back({{folder.Display(), key}, ownerId});
    return removed;
}

Status FolderLock::RemoveLeftover(CFTPFile& file, const Location& folder, uint32_t ownerId) {
    file.Remove(folder.Join(CandidateName(ownerId)));
    uint32_t id = 0;
    const OwnerRead read = ReadOwner(folder, id);
    if (read == OwnerRead::unopened && file.ExistState(folder.Join(kLockName)) == platform::Existence::unknown)
        return Status::IoError("Can't check the lock file this service left in folder " + folder.Display() + ". " +
                               file.ErrorText());
    if (read != OwnerRead::read || id != ownerId) return Status::OK();
    if (file.Remove(folder.Join(kLockName)) != 0)
        return Status::IoError("Can't remove the lock file this service left in folder " + folder.Display() + ". " +
                               file.ErrorText());
    m_reporter.Status("Removed the lock file this service left in folder " + folder.Display() + " when it stopped.",
                      true);
    return Status::OK();
}

// A lock an earlier run left in the folder, which could not be removed at
// the start: it goes now, when it can.
void FolderLock::ReleaseLeftLock(CFTPFile& file, const Location& folder) {
    const auto left = std::find_if(m_left.begin(), m_left.end(),
                                   [&](const LeftLock& entry) { return entry.lock.folder == folder.Display(); });
    if (left == m_left.end() || !RemoveLeftover(file, folder, left->ownerId).ok()) return;
    m_files.ClearInFlight(left->lock.key);
    m_left.erase(left);
}

Status FolderLock::CheckDirLock(CFTPFile&, const Location& place) {
    TraceScope scope(m_trace, "CPressvaneDlg::CheckDirLock - Check for locked directory");
    return CheckLocked(FolderOf(place));
}

// Right after our candidate was renamed to the lock file.  On a local or
// share folder that rename never replaces a lock file, so the lock is ours;
// an FTP server's RNTO may replace one, so there the lock file is read back.
Status FolderLock::CheckTakenLock(const Location& folder) {
    TraceScope scope(m_trace, "CPressvaneDlg::CheckDirLock - Check for locked directory");
    if (!folder.IsFtp()) return Status::OK();
    return CheckLocked(folder);
}

Status FolderLock::CheckLocked(const Location& folder) {
    const std::string& shown = folder.Display();
    uint32_t id = 0;
    const OwnerRead read = ReadOwner(folder, id);
    if (read == OwnerRead::unopened) return Status::IoError("Can't open lock file in folder " + shown + ".");
    if (read == OwnerRead::tooShort) return Status::IoError("Can't read lock file in folder " + shown + ".");
    if (id != m_ownerId)
        return Status::Busy("ID is not ours in lock file in folder " + shown + ".\nOur ID: " + Hex(m_ownerId) +
                            " InUse.dat ID: " + Hex(id));
    return Status::OK();
}

bool FolderLock::Holds(const Location& folder) const {
    return std::any_of(m_held.begin(), m_held.end(), [&](const HeldLock& lock) { return lock.folder == folder.Display(); });
}

// After a failed check of our lock: whether the folder's lock file is known
// to be another's, or known to be gone.
bool FolderLock::IsNotOurs(CFTPFile& file, const Location& folder, const Status& check) {
    return check.code() == Status::Code::busy || file.ExistState(folder.Join(kLockName)) == platform::Existence::absent;
}

// Another writer's lock is never removed by us.
void FolderLock::UnLockDir(CFTPFile& file, const Location& place) {
    TraceScope scope(m_trace, "CPressvaneDlg::UnLockDir - Unlock directory");
    const Location folder = FolderOf(place);
    const auto held = std::find_if(m_held.begin(), m_held.end(),
                                   [&](const HeldLock& lock) { return lock.folder == folder.Display(); });
    if (const Status check = CheckLocked(folder); !check.ok()) {
        // Ours no more (broken as stale by another writer): nothing to
        // release.  A lock file that could not be read (its server went
        // away) may still be ours: it stays noted, for the next lock of
        // its folder or the next start.
        if (held != m_held.end() && IsNotOurs(file, folder, check)) {
            m_files.ClearInFlight(held->key);
            m_held.erase(held);
        }
        return;
    }
    // A lock file that cannot be removed stays noted, for the next start.
    if (file.Remove(folder.Join(kLockName)) != 0) return;
    if (held == m_held.end()) return;
    m_files.ClearInFlight(held->key);
    m_held.erase(held);
}

}  // namespace pv
