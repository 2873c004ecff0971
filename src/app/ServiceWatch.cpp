/*
 * Reads, never writes, what a service in a given working folder leaves for people to see. It loads
 * that service's settings and applies their drive map and share root, so paths resolve as the
 * service resolves them. It then picks the newest status log, or the heartbeat file, and reads its
 * tail, bounded by kTailBytes.
 */
#include "app/ServiceWatch.h"

#include <algorithm>
#include <vector>

#include "config/HostPathSettings.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/TextLines.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

// The end of a file: at most kTailBytes, without a line cut at its start.
Status ReadTail(const platform::HostFiles& files, const std::string& path, std::string& text) {
    text.clear();
    platform::File file;
    if (Status opened = files.Open(file, path, platform::File::modeRead); !opened.ok()) return opened;
    const int64_t size = file.Size();
    // For a 100 KiB file, start is 100 KiB minus 64 KiB, which is 36 KiB, and the last 64 KiB are
    // read; a file smaller than kTailBytes is read whole from 0.
    const int64_t start = std::max<int64_t>(0, size - ServiceWatch::kTailBytes);
    text.assign(static_cast<size_t>(size - start), '\0');
    const int64_t got = text.empty() ? 0 : file.ReadAt(start, text.data(), static_cast<int64_t>(text.size()));
    // A short read trims the buffer, and a negative result leaves it empty.
    text.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    if (start > 0) {  // the tail's first line may be cut: it starts after the first line end
        const size_t lineEnd = text.find('\n');
        // A tail with no line end holds only a cut line, so all of it is dropped.
        text.erase(0, lineEnd == std::string::npos ? text.size() : lineEnd + 1);
    }
    return Status::OK();
}

bool IsYes(const std::string& word) { return NamesEqual(word, "Yes") || NamesEqual(word, "On"); }

}  // namespace

std::string LastLines(const std::string& text, int lines) {
    const std::vector<std::string> kept = platform::SplitLines(text);
    std::string last;
    // A negative count asks for no lines, and a count above the total gives all of them: 10 lines
    // asked for 3 start at index 7.
    const size_t first = kept.size() - std::min(kept.size(), static_cast<size_t>(std::max(lines, 0)));
    for (size_t i = first; i < kept.size(); ++i) last += kept[i] + "\r\n";
    return last;
}

ServiceWatch::ServiceWatch(std::string workingFolder)
    : m_workingFolder(std::move(workingFolder)),
      m_settings(m_profiles, JoinPath(m_workingFolder, "Pressvane\\Pressvane.ini")) {
    platform::PathMapSettings map;
    std::vector<std::string> rejected;
    map.drives = ParseDriveMap(m_settings.GetString("Host Paths", "Drive Map", ""), rejected);
    map.shareRoot = m_settings.GetString("Host Paths", "Share Root", "");
    m_environment.SetPathMap(map);
    std::string hostFolder;
    // The relative base is set only when the working folder maps to a host path; otherwise none is
    // set.
    if (m_files.ToHostPath(m_workingFolder, hostFolder).ok()) m_environment.SetRelativeBase(hostFolder);
}

std::string ServiceWatch::StatusLogFile() const {
    const std::string folder = JoinPath(m_workingFolder, "Pressvane\\INLOG\\");
    std::vector<platform::DirEntry> logs;
    if (!m_files.ListFolder(folder, "*.STSIN.log", logs).ok() || logs.empty()) return {};
    // The newest log is chosen by modification time; on equal times, the greater name wins.
    const auto newest = std::max_element(logs.begin(), logs.end(), [](const auto& a, const auto& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    return folder + newest->name;
}

std::string ServiceWatch::StatusLogTail(int lines) const {
    const std::string file = StatusLogFile();
    std::string text;
    if (!file.empty()) (void)ReadTail(m_files, file, text);  // an unreadable log shows nothing
    return LastLines(text, lines);
}

std::string ServiceWatch::HeartbeatFile() const {
    // A missing Enable key reads as "No", so the heartbeat is off unless it says "Yes" or "On".
    if (!IsYes(m_settings.GetString("HeartBeat", "Enable", "No"))) return {};
    return m_settings.GetString("HeartBeat", "Filename", "C:\\Temp\\PressvaneHeartBeat.txt");
}

Status ServiceWatch::HeartbeatText(std::string& text) const {
    text.clear();
    const std::string file = HeartbeatFile();
    // With no heartbeat enabled, this returns OK with empty text, not a failure.
    if (file.empty()) return Status::OK();
    return ReadTail(m_files, file, text);
}

}  // namespace pv
