#pragma once
// Takes away what a process of this service that died (kill -9, power cut)
// left behind, or could not take away itself (an FTP server gone), at the
// next start and before the first pass: the lock it held on an output
// folder, its lock candidate, the hidden copy (or index page) it was
// writing, on an FTP output too, the work file of the page it was writing,
// the note of the aliases done for a story it was taking out of its input
// folder (once the story is gone), and private temporary folders no live
// process holds.  What cannot be taken away yet is noted again.
// Another writer's lock is never touched: a lock file goes only when it
// still holds the dead process's identifier.
#include <map>
#include <string>

#include "config/DirOptions.h"
#include "platform/Reporter.h"
#include "relay/FolderLock.h"
#include "transport/FileAccess.h"

namespace pv {

// The in-flight record's key for the note of the aliases that published a
// story ("<title>.published"), while the published story leaves its input
// folder: the note goes last, and a crash before it went leaves it behind.
inline constexpr const char* kInFlightStoryNote = "story note";

// Its keys for hidden copies on FTP outputs that could not be removed (the
// server could not be reached): "ftp copy left", "ftp copy left 2", ... for
// those an earlier start left, "ftp copy left <hidden name>" for one a run
// left; they are tried again at the next start.
inline constexpr const char* kInFlightFtpCopyLeft = "ftp copy left";

class CrashLeftovers {
public:
    CrashLeftovers(FileAccess& files, FolderLock& lock, Reporter& reporter)
        : m_files(files), m_lock(lock), m_reporter(reporter) {}

    // leftover: what the in-flight record held at start.  routes give FTP
    // folders back the credentials the record leaves out.
    void Clean(const std::map<std::string, std::string>& leftover, const RouteList& routes);
    void RemoveAbandonedTempFolders(const std::string& parent);

    // The shown folder (or file) with the credentials of the route's output
    // folder whose display form starts it; as it stands when no route has it.
    static Location WithRouteCredentials(const std::string& shownFolder, const RouteList& routes);

private:
    void RemoveCopy(const std::string& path);
    void RemoveFtpCopy(const std::string& shown, const RouteList& routes);
    void RemoveWorkFile(const std::string& path);
    void RemoveStoryNote(const std::string& path);
    void ReleaseLock(const std::string& entry, const RouteList& routes);

    FileAccess& m_files;
    FolderLock& m_lock;
    Reporter& m_reporter;
    int m_copiesLeft = 0;  // hidden FTP copies noted again
};

}  // namespace pv
