#include "relay/CrashLeftovers.h"

#include <cstdlib>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/PrivateTempFolder.h"
#include "relay/FileTransfer.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/FtpPath.h"

namespace pv {

void CrashLeftovers::Clean(const std::map<std::string, std::string>& leftover, const RouteList& routes) {
    if (const auto copy = leftover.find(kInFlightCopy); copy != leftover.end()) RemoveCopy(copy->second);
    if (const auto work = leftover.find(kInFlightWorkFile); work != leftover.end()) RemoveWorkFile(work->second);
    if (const auto note = leftover.find(kInFlightStoryNote); note != leftover.end()) RemoveStoryNote(note->second);
    for (const auto& [key, entry] : leftover)
        if (key == kInFlightFtpCopy || key.starts_with(kInFlightFtpCopyLeft)) RemoveFtpCopy(entry, routes);
    for (const auto& [key, entry] : leftover)
        if (FolderLock::IsLockKey(key)) ReleaseLock(entry, routes);
}

// Only a name of the hidden-copy form is ever removed, whatever the record says.
void CrashLeftovers::RemoveCopy(const std::string& path) {
    std::string name;
    SplitFolderAndName(path, nullptr, &name);
    if (!IsHiddenCopyName(name) || m_files.Host().Exists(path) != platform::Existence::present) return;
    const Status removed = m_files.Host().RemoveFile(path);
    const std::string& error = removed.message();
    if (removed.ok())
        m_reporter.Status("Removed the unfinished copy " + path + " this service left when it stopped.", true);
    else
        m_reporter.Warning("Can't remove the unfinished copy " + path + ". " + error, true);
}

// An upload to an FTP output cut short: the record names it without
// credentials, which the route of its folder gives back.  One that cannot be
// removed yet (its server cannot be reached) is noted again, for the next
// start.
void CrashLeftovers::RemoveFtpCopy(const std::string& shown, const RouteList& routes) {
    const Location copy = WithRouteCredentials(shown, routes);
    if (!copy.IsFtp() || !IsHiddenCopyName(copy.Name())) return;
    CFTPFile file(m_files);
    const platform::Existence state = file.ExistState(copy);
    if (state == platform::Existence::absent) return;
    if (state == platform::Existence::present && file.Remove(copy) == 0) {
        m_reporter.Status("Removed the unfinished copy " + copy.Display() + " this service left when it stopped.", true);
        return;
    }
    m_reporter.Warning("Can't remove the unfinished copy " + copy.Display() + ". " + file.ErrorText(), true);
    const std::string key = kInFlightFtpCopyLeft;
    m_files.NoteInFlight(++m_copiesLeft == 1 ? key : key + " " + std::to_string(m_copiesLeft), shown);
}

// A page's work file that its writer left unfinished: only a name ending in
// ".part" (a finished work file, "<page>.tmp", may be the only copy of a
// page and is never touched).
void CrashLeftovers::RemoveWorkFile(const std::string& path) {
    std::string name;
    SplitFolderAndName(path, nullptr, &name);
    if (!name.ends_with(".part") || m_files.Host().Exists(path) != platform::Existence::present) return;
    const Status removed = m_files.Host().RemoveFile(path);
    const std::string& error = removed.message();
    if (removed.ok())
        m_reporter.Status("Removed the unfinished page " + path + " this service left when it stopped.", true);
    else
        m_reporter.Warning("Can't remove the unfinished page " + path + ". " + error, true);
}

// Only a name of the note's form, and only once its story text is gone: a
// story still there is published again, under the aliases its note does not
// list.
void CrashLeftovers::RemoveStoryNote(const std::string& path) {
    constexpr std::string_view kNoteEnd = ".published";
    if (!path.ends_with(kNoteEnd) || m_files.Host().Exists(path) != platform::Existence::present) return;
    const std::string storyText = path.substr(0, path.size() - kNoteEnd.size()) + ".txt";
    if (m_files.Host().Exists(storyText) != platform::Existence::absent) return;
    const Status removed = m_files.Host().RemoveFile(path);
    const std::string& error = removed.message();
    if (removed.ok())
        m_reporter.Status("Removed the note " + path + " of a published story this service left when it stopped.",
                          true);
    else
        m_reporter.Warning("Can't remove the note " + path + ". " + error, true);
}

void CrashLeftovers::ReleaseLock(const std::string& entry, const RouteList& routes) {
    const size_t tab = entry.find('\t');
    if (tab == std::string::npos || tab == 0 || tab > 8) return;
    const std::string hex = entry.substr(0, tab);
    if (hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return;
    const uint32_t ownerId = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    const std::string shown = entry.substr(tab + 1);
    if (shown.empty()) return;
    CFTPFile file(m_files);
    ShowFailure(m_reporter, m_lock.ReleaseLeftover(file, WithRouteCredentials(shown, routes), ownerId));
}

Location CrashLeftovers::WithRouteCredentials(const std::string& shownFolder, const RouteList& routes) {
    const std::string wanted = NormalisePath(shownFolder);
    for (const auto& route : routes) {
        for (const Location& output : route->relay.m_destDirs) {
            const std::string& outputShown = output.Path();
            if (!output.HasCredentials() || outputShown.empty()) continue;
            if (wanted.compare(0, outputShown.size(), outputShown) != 0) continue;
            // The route's credentials, for the route's folder and what
            // follows it (a prefix folder, the name).
            return output.AtPath(output.Display() + wanted.substr(outputShown.size()));
        }
    }
    return Location::Parse(shownFolder);
}

void CrashLeftovers::RemoveAbandonedTempFolders(const std::string& parent) {
    const int removed = platform::PrivateTempFolder::RemoveAbandoned(parent);
    if (removed > 0)
        m_reporter.Status("Removed " + std::to_string(removed) +
                              " temporary folder(s) that stopped runs of this service left in " + parent + ".",
                          true);
}

}  // namespace pv
