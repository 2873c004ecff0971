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

std::string WorkingFolderRefusal(const StartupOptions& options) {
    if (!options.workingFolderTyped || platform::Exists(options.workingFolder) != platform::Existence::absent)
        return {};
    return "The working folder " + options.workingFolder +
           " (given by /PATH=) does not exist; nothing was started. Give the folder that holds "
           "Pressvane/Pressvane.ini, or create the folder first to start a new installation there.";
}

InstanceClaim ClaimSingleInstance(const StartupOptions& options) {
    InstanceClaim claim;
    if (options.allowMultipleInstances) return claim;
    claim.lock = std::make_unique<platform::InstanceLock>();
    if (!claim.lock->Acquire()) {
        claim.lock->AskRunningInstanceToShow();
        claim.lock.reset();
        claim.anotherRuns = true;
    }
    return claim;
}

bool TakeOutsideRequests(WindowService& service, platform::InstanceLock* instance) {
    if (platform::TakeExitRequest()) service.RequestExit();
    for (int toggles = platform::TakePauseToggles(); toggles > 0; --toggles) service.TogglePause();
    return instance && instance->TakeShowRequest();
}

}  // namespace pv
