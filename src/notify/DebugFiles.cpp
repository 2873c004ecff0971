/*
 * Writes debug text to a file named from the clock's local time, with line ends converted to CRLF,
 * and returns the name, or an empty string when open, write or close fails.
 */
#include "notify/DebugFiles.h"

#include "notify/TextLines.h"
#include "notify/TimeStamp.h"
#include "platform/File.h"

namespace pv {

std::string DebugFiles::Write(const std::string& text) {
    const std::string name = m_folder + FormatLocalTime(m_clock.NowSeconds(), "Debug %m-%d-%Y %H_%M_%S.txt");
    platform::File file;
    if (!m_files.Open(file, name, platform::File::modeWrite | platform::File::modeCreate).ok()) return {};
    const bool written = file.Write(ReplaceAll(text, "\n", "\r\n")).ok();
    return file.Close().ok() && written ? name : std::string();
}

}  // namespace pv
