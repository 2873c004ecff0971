#pragma once
// A look at the service that serves a working folder, for a window started
// on that folder: what the service writes for people to read - its status
// log and, when it keeps one, its heartbeat file - read, never written.  It
// changes nothing in the folder: the settings are read as they are, with no
// key written back.
#include <string>

#include "config/ProfileFile.h"
#include "platform/HostEnvironment.h"
#include "platform/Status.h"

namespace pv {

class ServiceWatch {
public:
    // Text read from the end of a file at most.
    static constexpr int64_t kTailBytes = 64 * 1024;

    explicit ServiceWatch(std::string workingFolder);

    // The newest status log in "Pressvane\INLOG": its path, and its last
    // lines (at most `lines`, "\r\n" after each); empty when there is none.
    std::string StatusLogFile() const;
    std::string StatusLogTail(int lines) const;
    // The heartbeat file the settings name, when they enable it; empty when
    // they do not.
    std::string HeartbeatFile() const;
    // Its text (the last status lines the service showed); empty when there
    // is none, and also when it cannot be read (the failure then says why).
    Status HeartbeatText(std::string& text) const;

private:
    std::string m_workingFolder;
    ProfileFiles m_profiles;
    ProfileFile m_settings;
    // The drive map of the watched service's settings, for its heartbeat file.
    mutable platform::HostEnvironment m_environment;
    const platform::HostFiles m_files{&m_environment};
};

// The last `lines` lines of text (CR LF or LF ends; a line cut at the start
// of a tail read is left out by the caller), each followed by "\r\n".
std::string LastLines(const std::string& text, int lines);

}  // namespace pv
