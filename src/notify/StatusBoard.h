#pragma once
// The status lines: the display ring the window (or console) shows, the queue
// of lines waiting for the daily status log, and the heartbeat file.  An
// observer of the service's progress: both threads add lines; the window
// tick refreshes.  One mutex guards it all.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "notify/ProgressObserver.h"
#include "notify/TraceLog.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace pv {

struct HeartbeatSettings {
    bool enabled = false;
    std::string fileName = "C:\\Temp\\PressvaneHeartBeat.txt";
    int maxFileSizeInBytes = 5000;
};

struct StatusBoardSettings {
    int displayLines = 20;        // "Display Lines": lines shown, clamped to 0..100
    bool statusLog = false;       // "Log": status lines also go to the daily status log
    std::string statusLogFolder{};  // where the daily status logs go
    HeartbeatSettings heartbeat{};
    platform::HostFiles files{};  // how the log and heartbeat names are mapped
};

class StatusBoard final : public ProgressObserver {
public:
    static constexpr int kRingSize = 100;

    StatusBoard(platform::Clock& clock, TraceLog& trace, const StatusBoardSettings& settings);

    // Adds the stamped line to the display ring, the trace log and, when
    // asked and the status log is on, the status log queue.
    void OnProgress(const ProgressEvent& event, const StatusLine& line) override;
    // A line in finished words, stamped now, for this board alone.
    void AddStatusLine(const std::string& text, bool toStatusLog);
    // The window tick: appends queued lines to today's status log, rewrites
    // the heartbeat and returns true when the display text changed.
    bool Refresh();

    std::string DisplayText() const;
    // Today's status log file: folder + "MM-DD-YYYY.STSIN.log".
    std::string StatusLogFileName(std::time_t when) const;
    int WriteIndex() const;

private:
    void AddLine(const StatusLine& line);
    std::string DisplayTextLocked() const;
    void WriteStatusLogLocked();
    void WriteHeartbeatLocked(const std::string& display) const;

    platform::Clock& m_clock;
    TraceLog& m_trace;
    mutable std::mutex m_mutex;

    std::array<std::string, kRingSize> m_display;
    int m_writeIndex = kRingSize - 1;
    int m_shownCount = 0;
    const int m_displayLines;
    bool m_changed = false;

    std::array<std::string, kRingSize> m_logQueue;
    uint64_t m_logWriteCount = 0;
    uint64_t m_logReadCount = 0;
    const bool m_logOn;
    const std::string m_logFolder;

    const HeartbeatSettings m_heartbeat;
    const platform::HostFiles m_files;
};

}  // namespace pv
