#include "app/FrontEnd.h"

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Signals.h"
#include "transport/FileNames.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

std::string CurrentFolder() {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    return ec ? std::string() : folder;
}

bool IsRelativeFolder(const std::string& folder) {
    const bool drive = folder.size() >= 2 && folder[1] == ':';
    return !drive && (folder.empty() || (folder[0] != '/' && folder[0] != '\\'));
}

}  // namespace

// A working folder given relative ("/PATH=news", or "/PEXE" run through a
// relative program path) is taken in the current folder at start, once:
// from then on every relative path hangs off the working folder, not off
// the current folder.
StartupOptions ReadStartupOptions(const std::vector<std::string>& arguments, const std::string& programPath) {
    std::string current = CurrentFolder();
    StartupOptions options = ParseCommandLine(arguments, current, programPath);
    if (IsRelativeFolder(options.workingFolder) && !current.empty()) {
        AppendPathSeparator(current);
        options.workingFolder = JoinPath(current, options.workingFolder);
    }
    return options;
}

Status CheckWorkingFolder(const StartupOptions& options) {
    // The working folder is a host path, known before any settings.
    const platform::HostFiles hostPaths;
    if (!options.workingFolderTyped || hostPaths.Exists(options.workingFolder) != platform::Existence::absent)
        return Status::OK();
    return Status::NotFound("The working folder " + options.workingFolder +
           " (given by /PATH=) does not exist; nothing was started. Give the folder that holds "
           "Pressvane/Pressvane.ini, or create the folder first to start a new installation there.");
}

namespace {

// Two services on one folder would relay and publish the same files twice,
// so "/M" does not lift this one.
void ClaimWorkingFolder(const std::string& workingFolder, InstanceClaim& claim) {
    const std::string lockFile = WorkingFolderLockFile(workingFolder);
    const platform::HostFiles files;  // host paths, known before any settings
    files.MakeDirs(JoinPath(workingFolder, "Pressvane\\"));
    claim.folderLock = std::make_unique<platform::WorkingFolderLock>();
    const Status taken = claim.folderLock->Acquire(files, lockFile);
    if (taken.ok()) return;
    if (taken.code() == Status::Code::busy) {
        claim.folderServed = true;
        claim.folderServedBy = platform::WorkingFolderLock::Holder(files, lockFile);
    } else {
        claim.folderLockTrouble = taken;
    }
    claim.folderLock.reset();
}

}  // namespace

InstanceClaim ClaimSingleInstance(const StartupOptions& options) {
    InstanceClaim claim;
    if (!options.allowMultipleInstances) {
        claim.lock = std::make_unique<platform::InstanceLock>();
        const Status taken = claim.lock->Acquire();
        if (taken.code() == Status::Code::busy) {
            claim.lock->AskRunningInstanceToShow();
            claim.lock.reset();
            claim.anotherRuns = true;
            return claim;
        }
        // A lock file that cannot be made is no other instance: the service
        // runs (its working folder's lock still guards the folder) and says
        // why this user's instances are not kept to one.
        if (!taken.ok()) {
            claim.lock.reset();
            claim.instanceLockTrouble = taken;
        }
    }
    ClaimWorkingFolder(options.workingFolder, claim);
    return claim;
}

std::string WorkingFolderLockFile(const std::string& workingFolder) {
    return JoinPath(workingFolder, std::string("Pressvane\\") + platform::WorkingFolderLock::kFileName);
}

std::string ServedFolderRefusal(const std::string& workingFolder, const InstanceClaim& claim) {
    const std::string who = claim.folderServedBy.empty() ? "" : " (" + claim.folderServedBy + ")";
    return "The working folder " + workingFolder + " is already served by a running service" + who +
           "; a second service on it would relay and publish the same files twice, so none was started.";
}

std::vector<std::string> ClaimTroubleLines(const std::string& workingFolder, const InstanceClaim& claim) {
    std::vector<std::string> lines;
    if (!claim.instanceLockTrouble.ok())
        lines.push_back("Unable to take the instance lock (" + claim.instanceLockTrouble.message() +
                        "); a second instance started by this user would not be refused.");
    if (!claim.folderLockTrouble.ok())
        lines.push_back("Unable to lock the working folder " + workingFolder + " (" + claim.folderLockTrouble.message() +
                        "); a second service started on it would not be refused.");
    return lines;
}

bool TakeOutsideRequests(WindowService& service, platform::InstanceLock* instance) {
    if (platform::TakeExitRequest()) service.RequestExit();
    for (int toggles = platform::TakePauseToggles(); toggles > 0; --toggles) service.TogglePause();
    return instance && instance->TakeShowRequest();
}

}  // namespace pv
