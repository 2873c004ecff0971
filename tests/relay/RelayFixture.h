/*
 * Each member is built in declaration order from those above it: file access from the reporter,
 * clock and quick FTP settings, the folder lock from it and state.exit, the transfer from the lock
 * and the post-move commands, and the directory scan from all of them. Tests therefore drive the
 * whole relay chain through scan.ProcessDirectory and read the outcome from the reporter and the
 * temporary folder.
 */
#pragma once
// The relay pieces wired up on a temporary working folder, for tests.
#include <filesystem>

#include "notify/TraceLog.h"
#include "notify/WireMessages.h"
#include "relay/DirectoryScan.h"
#include "relay/FileTransfer.h"
#include "relay/FolderLock.h"
#include "relay/MonitorState.h"
#include "relay/PostMoveCommands.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "transport/FileAccess.h"

namespace pv::test {

struct RelayFixture {
    // Zero waits between FTP commands and after logon, so tests against a local FTP server do not
    // stall.
    static FileAccessSettings FastFtp() {
        FileAccessSettings settings;
        settings.secondsBetweenFtpCommands = 0;
        settings.delayAfterLogonSeconds = 0;
        return settings;
    }
    // Makes the folder if needed and gives its path with a trailing slash, the form
    // Location::Parse takes as a folder.
    std::string Folder(const std::string& name) const {
        std::filesystem::create_directories(dir.Path() / name);
        return dir.Folder() + name + "/";
    }
    // Scan-twice and output-folder locking are off, so one ProcessDirectory call moves settled
    // files; tests switch them back on where needed.
    CDirOptions Route(const std::string& in, std::vector<std::string> outputs) const {
        CDirOptions route;
        route.relay.m_inDir = Location::Parse(in);
        for (const std::string& output : outputs) route.relay.m_destDirs.push_back(Location::Parse(output));
        route.relay.m_eScanTwice = ScanTwiceMode::never;
        route.relay.m_bLockOutputFolders = false;
        return route;
    }
    // What was reported as typed events, status notes left out.
    std::vector<ProgressEvent> Milestones() const {
        std::vector<ProgressEvent> milestones = reporter.Events();
        std::erase_if(milestones, [](const ProgressEvent& e) { return std::holds_alternative<StatusNote>(e); });
        return milestones;
    }
    // Counts status lines that contain the text anywhere.
    int StatusCount(const std::string& needle) const {
        int n = 0;
        for (const auto& line : reporter.StatusLines()) n += line.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }

    TempDir dir;
    FakeClock clock{std::chrono::system_clock::now()};
    RecordingReporter reporter;
    TraceLog trace{clock};
    MonitorState state;
    FileAccess files{reporter, clock, FastFtp()};
    // The wire messages get the pass's fatal-error flag by pointer, so what they report can mark
    // the current pass as failed.
    WireMessages messages{files, reporter, dir.Folder(), &state.passHadFatalError};
    FolderLock lock{files, reporter, trace, clock, state.exit};
    PostMoveCommands postMove{files, reporter, dir.Folder(), std::chrono::seconds(5)};
    FileTransfer transfer{files, reporter, lock, postMove};
    DirectoryScan scan{files, reporter, trace, clock, state, messages, transfer};
};

}  // namespace pv::test
