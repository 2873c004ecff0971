/*
 * Writes timestamped trace lines into one file per ten-minute slot, beside the configured trace
 * name, under a single mutex. Write and the scope calls take the lock and go through WriteLocked.
 * WriteLocked picks the slot file from the clock, lets OpenSlot reuse or reopen the held handle,
 * and appends the stamped line. OpenSlot compares the file now at the slot's name with the one
 * held open, by device and inode, and calls ShrinkIfFull first when that file has reached the
 * limit. The scope depth is shared state that sets the indent of nested begin and end lines.
 */
#include "notify/TraceLog.h"

#include <cstdio>

#include "notify/TextLines.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace pv {

using platform::File;

namespace {

// Worked: both flags give 1,000,000 x 100 x 2 = 200,000,000 bytes; only FTP client tracing gives
// 2,000,000.
int64_t SizeLimitOf(const TraceLogSettings& settings) {
    int64_t limit = 1000000;
    if (settings.traceFtpFile) limit *= 100;
    if (settings.traceFtpClient) limit *= 2;
    return limit;
}

}  // namespace

TraceLog::TraceLog(platform::Clock& clock, const TraceLogSettings& settings)
    : m_clock(clock),
      m_fileName(settings.fileName),
      m_ftpFileName(settings.traceFtpFile ? settings.fileName : std::string()),
      m_ftpClientName(settings.traceFtpClient ? settings.fileName : std::string()),
      m_sizeLimit(SizeLimitOf(settings)),
      m_files(settings.files) {}

bool TraceLog::Enabled() const { return !m_fileName.empty(); }

std::string TraceLog::FileName() const { return m_fileName; }

std::string TraceLog::FtpFileTraceName() const { return m_ftpFileName; }

std::string TraceLog::FtpClientTraceName() const { return m_ftpClientName; }

int64_t TraceLog::SizeLimit() const { return m_sizeLimit; }

std::string TraceLog::SlotFileName(std::time_t when) const {
    std::tm local{};
    // A time that cannot be converted falls back to an all-zero tm, so the line goes to the
    // "00_00_" slot instead of being dropped.
    if (!platform::Clock::LocalTime(when, local)) local = std::tm{};
    // Either separator counts, so "logs\trace.txt" and "logs/trace.txt" both split into the folder
    // (separator kept) and the name "trace.txt".
    const size_t cut = m_fileName.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : m_fileName.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? m_fileName : m_fileName.substr(cut + 1);
    char slot[16];
    // Minutes are cut to their ten: at 14:37 the prefix is "14_30_", giving
    // "logs/14_30_trace.txt".
    std::snprintf(slot, sizeof slot, "%02d_%01d0_", local.tm_hour, local.tm_min / 10);
    return folder + slot + name;
}

void TraceLog::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteLocked(text);
}

void TraceLog::WriteLocked(const std::string& text) {
    if (m_fileName.empty()) return;
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    line = ToCrLf(line);

    // One clock reading chooses both the slot file and the stamp, so a line written at a slot
    // boundary carries a time that matches the file it lands in.
    const std::time_t now = m_clock.NowSeconds();
    const std::string slotFile = SlotFileName(now);
    if (!OpenSlot(slotFile)) return;

    std::tm local{};
    platform::Clock::LocalTime(now, local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d: ", local.tm_hour, local.tm_min, local.tm_sec);
    // Stamp and line go out in one Write, so their appended bytes stay together; at 14:37:05 the
    // line starts "14:37:05: ".
    m_slot.Write(stamp + line);
}

// One look at the slot's name tells its size (is it full?) and whether it
// is still the file held open.
bool TraceLog::OpenSlot(const std::string& slotFile) {
    platform::FileStamp stamp;
    bool present = platform::StampOf(m_files, slotFile, stamp) == platform::Existence::present;
    // The size is checked before every line; after a shrink the name is looked up again, because
    // the file there is now the half copy.
    if (present && stamp.size >= m_sizeLimit) {
        ShrinkIfFull(slotFile, stamp.size);
        present = platform::StampOf(m_files, slotFile, stamp) == platform::Existence::present;
    }
    // The handle is reused only while the same file still sits at the same name; a rename over it
    // or its removal changes presence or the device/inode pair, and the name is then opened afresh
    // so lines do not go to an unlinked file.
    const bool same = present && m_slot.IsOpen() && m_slotName == slotFile && stamp.device == m_slotStamp.device &&
                      stamp.inode == m_slotStamp.inode;
    if (same) return true;
    m_slot.Close();
    m_slotName.clear();
    if (!m_files.Open(m_slot, slotFile, File::modeWrite | File::modeCreate | File::modeNoTruncate | File::modeAppend).ok())
        return false;
    if (!platform::StampOf(m_slot, m_slotStamp)) m_slotStamp = {};
    m_slotName = slotFile;
    return true;
}

// A full slot file keeps its first half: copied into name + "2", which then
// replaces it.  Streams in blocks; the file can be hundreds of megabytes.
void TraceLog::ShrinkIfFull(const std::string& slotFile, int64_t size) {
    // A negative size from a failed look, or one under the limit, leaves the file alone.
    if (size < 0 || size < m_sizeLimit) return;
    const std::string halfFile = slotFile + "2";
    File in, out;
    if (!m_files.Open(in, slotFile, File::modeRead).ok()) return;
    if (!m_files.Open(out, halfFile, File::modeWrite | File::modeCreate).ok()) return;
    // Half the limit is kept, not half the current size: with a 1,000,000 limit the copy holds the
    // first 500,000 bytes, however far the file has grown.
    int64_t left = m_sizeLimit / 2;
    char buffer[65536];
    while (left > 0) {
        const int64_t n = in.Read(buffer, std::min<int64_t>(left, sizeof buffer));
        // A read error or early end stops the copy; what was copied so far still replaces the
        // file.
        if (n <= 0 || !out.Write(buffer, n).ok()) break;
        left -= n;
    }
    in.Close();
    // A copy whose close reports an error is deleted, and the full file stays in place.
    if (!out.Close().ok()) {
        m_files.RemoveFile(halfFile);
        return;
    }
    // The renamed copy is a different file at the slot's name, which OpenSlot's device/inode check
    // then sees.
    m_files.RenameReplace(halfFile, slotFile);
}

void TraceLog::BeginScope(const std::string& name, std::string& indentOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Four spaces per open scope: at depth 2 the indent is eight spaces. It is handed back so the
    // matching end line uses the same indent even if the depth changed in between.
    indentOut.assign(static_cast<size_t>(m_depth) * 4, ' ');
    WriteLocked(indentOut + name + " starting.\r\n");
    ++m_depth;
}

void TraceLog::EndScope(const std::string& name, const std::string& indent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The depth never goes below zero, even for an unmatched end.
    if (m_depth > 0) --m_depth;
    WriteLocked(indent + name + ".\r\n");
}

// Begin and end lines come from the constructor and destructor, so the end line is written on
// every exit from the traced block, an exception included.
TraceScope::TraceScope(TraceLog& log, std::string name) : m_log(log), m_name(std::move(name)) {
    m_log.BeginScope(m_name, m_indent);
}

TraceScope::~TraceScope() { m_log.EndScope(m_name, m_indent); }

}  // namespace pv
