#pragma once
// The developer-level trace log: one file per ten-minute slot of the day.
// Every line is appended whole in one write to the end of the file (opened
// for appending), so both threads and other processes always see whole
// lines.  The slot's file stays open from one line to the next; it is opened
// again for a new slot, and when the file at the slot's name is no longer
// the one held open (removed, or replaced when it was cut to half its size).
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileMode.h"

namespace pv {

struct TraceLogSettings {
    std::string fileName{};       // "TraceLogFilename": empty = no trace log
    bool traceFtpFile = false;    // "TraceLogFtpFile"
    bool traceFtpClient = false;  // "TraceLogFtpClient"
    platform::HostFiles files{};   // how the file's name is mapped
};

class TraceLog {
public:
    // An empty name turns tracing off.  The size limit is 1,000,000 bytes,
    // x100 with FTP file tracing, then x2 with FTP client tracing.
    TraceLog(platform::Clock& clock, const TraceLogSettings& settings);
    // A trace log that writes nothing.
    explicit TraceLog(platform::Clock& clock) : TraceLog(clock, {}) {}

    void Write(const std::string& text);

    // Indented "name starting." / "name." lines around a traced operation.
    void BeginScope(const std::string& name, std::string& indentOut);
    void EndScope(const std::string& name, const std::string& indent);

    bool Enabled() const;
    std::string FileName() const;
    std::string FtpFileTraceName() const;
    std::string FtpClientTraceName() const;
    int64_t SizeLimit() const;
    // The file a line written at `when` goes to: folder of the trace name +
    // "HH_M0_" + the name with its extension.
    std::string SlotFileName(std::time_t when) const;

private:
    void WriteLocked(const std::string& text);
    void ShrinkIfFull(const std::string& slotFile, int64_t size);
    // The slot's file open for appending; false when it cannot be opened.
    bool OpenSlot(const std::string& slotFile);

    platform::Clock& m_clock;
    mutable std::mutex m_mutex;
    const std::string m_fileName;
    const std::string m_ftpFileName;
    const std::string m_ftpClientName;
    const int64_t m_sizeLimit;
    int m_depth = 0;
    const platform::HostFiles m_files;
    platform::File m_slot;            // the slot file held open
    std::string m_slotName;           // its name
    platform::FileStamp m_slotStamp;  // which file it is (device and inode)
};

// Frames a traced operation; the end line is written when it goes out of scope.
class TraceScope {
public:
    TraceScope(TraceLog& log, std::string name);
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    TraceLog& m_log;
    std::string m_name;
    std::string m_indent;
};

}  // namespace pv
