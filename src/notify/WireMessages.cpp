/*
 * Drops numbered message files into the working folder's PINWELL folder and reports fatal errors.
 * The counter is where the search for a free number starts: NextFreeNumber probes from there, and
 * WriteMessage moves the counter past the number it used. PostFatal reports the event and sets the
 * shared fatal flag before any file is written, so both happen even when the route asks for no
 * message file.
 */
#include "notify/WireMessages.h"

#include <cstdio>

#include "transport/FtpFile.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {
constexpr int kMessageNumbers = 1000;
}

WireMessages::WireMessages(FileAccess& files, Reporter& reporter, std::string workingFolder,
                           std::atomic<bool>* fatalFlag)
    : m_files(files), m_reporter(reporter), m_workingFolder(std::move(workingFolder)), m_fatalFlag(fatalFlag) {}

std::string WireMessages::DropFolder() const { return JoinPath(m_workingFolder, "PINWELL\\"); }

std::string WireMessages::MessagePath(int number) const {
    char name[16];
    // Worked: number 7 gives "Pvane007.txt".
    std::snprintf(name, sizeof name, "Pvane%03u.txt", static_cast<unsigned>(number));
    return DropFolder() + name;
}

// A number whose file the wire browser has not taken yet is skipped, so an
// unread message is never overwritten.  -1 when all thousand are waiting.
int WireMessages::NextFreeNumber() {
    CFTPFile probe(m_files);
    for (int tried = 0; tried < kMessageNumbers; ++tried) {
        // The search wraps: with the counter at 998 it probes 998, 999, 0, 1 and so on, each
        // number at most once.
        const int number = (m_counter + tried) % kMessageNumbers;
        if (probe.ExistState(MessagePath(number)) == platform::Existence::absent) return number;
    }
    return -1;
}

Status WireMessages::WriteMessage(const std::string& header, const std::string& text) {
    const int number = NextFreeNumber();
    if (number < 0) {
        return Status::Busy("The wire browser folder " + DropFolder() +
                            " holds 1000 unread messages; message not written.");
    }
    CFTPFile file(m_files);
    const unsigned mode = platform::File::modeCreate | platform::File::modeWrite | platform::File::shareDenyNone;
    // A failed open is taken as a missing folder: the folder is made and the open tried once more.
    if (!file.Open(MessagePath(number), mode)) {
        CFTPFile maker(m_files);
        maker.mkdir(DropFolder());
        if (!file.Open(MessagePath(number), mode)) return Status::IoError({});
    }
    // Set only after a successful open, so a failed open leaves the next search starting where it
    // was.
    m_counter = (number + 1) % kMessageNumbers;
    if (!header.empty()) file.WriteText(header + "\n");
    file.WriteText(text);
    return file.Close() ? Status::OK() : Status::IoError({});
}

void WireMessages::PostFatalError(const RouteRelayOptions* route, const std::string& slug, const std::string& text) {
    PostFatal(route, slug, FatalError{text}, text);
}

void WireMessages::PostFatal(const RouteRelayOptions* route, const std::string& slug, const ProgressEvent& event,
                             const std::string& text) {
    m_reporter.Report(event);
    if (m_fatalFlag) *m_fatalFlag = true;
    if (!route || !route->m_bPostFatalErrorsToPinwell) return;
    // Only a failure with a message goes to the status line; an I/O failure, which carries no
    // words, does not.
    if (Status written = WriteMessage(slug + " z z", text); !written.message().empty())
        m_reporter.Status(written.message(), true);
}

}  // namespace pv
