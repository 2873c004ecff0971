#pragma once
// What both front ends (the console and the window) do around the service
// object: read the command line, keep to one running instance, and hand the
// signals and the other starts' requests to the service on every tick.
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowService.h"
#include "platform/InstanceLock.h"
#include "platform/Status.h"
#include "platform/WorkingFolderLock.h"

namespace pv {

// The command line read against the current folder.
StartupOptions ReadStartupOptions(const std::vector<std::string>& arguments, const std::string& programPath);

// Exit status of a start refused for a mistake on its command line.
constexpr int kRefusedStartExitCode = 2;

// Why the working folder cannot be used: a folder typed with "/PATH=" that
// does not exist is refused, so that a mistyped path never becomes a new
// tree of settings and folders (NotFound, saying so).  Ok when the service
// may start.
Status CheckWorkingFolder(const StartupOptions& options);

// The instance locks this process holds while it runs.
struct InstanceClaim {
    std::unique_ptr<platform::InstanceLock> lock;  // null with "/M"
    bool anotherRuns = false;  // another instance holds it and was asked to show itself
    Status instanceLockTrouble;  // the instance lock could not be made (not held by another): why; else ok
    // The working folder's own lock: one service per folder, whoever runs it.
    std::unique_ptr<platform::WorkingFolderLock> folderLock;
    bool folderServed = false;     // a running service serves the working folder already
    std::string folderServedBy;    // who, when its lock file says: "process 1234 of user pressvane"
    Status folderLockTrouble;      // the lock could not be taken (the service runs unguarded): why; else ok
};

// Unless "/M" was given: this process becomes the one running instance of
// its user, or finds the running one and asks it to show itself.  Then, even
// with "/M", it takes its working folder's lock, or finds the folder served.
InstanceClaim ClaimSingleInstance(const StartupOptions& options);

// The lock file in the working folder, beside the record of work under way.
std::string WorkingFolderLockFile(const std::string& workingFolder);

// The line a start refused for a served working folder gives.
std::string ServedFolderRefusal(const std::string& workingFolder, const InstanceClaim& claim);

// The status lines of the locks that could not be taken (the instance lock,
// then the working folder's); none when both were.
std::vector<std::string> ClaimTroubleLines(const std::string& workingFolder, const InstanceClaim& claim);

// SIGTERM/SIGINT become a confirmed exit, SIGUSR1 toggles pause.  True when
// another start asked this instance to show itself.
bool TakeOutsideRequests(WindowService& service, platform::InstanceLock* instance);

}  // namespace pv
