#pragma once
// Message files for the newsroom's wire browser: fatal errors of a route and
// relay receipts, dropped as "Pvane000.txt" ... "Pvane999.txt" into the
// working folder's "PINWELL" folder.
#include <atomic>
#include <string>

#include "config/DirOptions.h"
#include "platform/Reporter.h"
#include "transport/FileAccess.h"

namespace pv {

class WireMessages {
public:
    // fatalFlag: where the monitor keeps its "this pass had a fatal error"
    // flag (null: none).
    WireMessages(FileAccess& files, Reporter& reporter, std::string workingFolder,
                 std::atomic<bool>* fatalFlag = nullptr);

    // Set at every settings read.
    void ResetCounter() { m_counter = 0; }

    // Status line, the monitor's flag, and a message file when the route asks
    // for one.  The route may be null (no route involved).
    void PostFatalError(const RouteRelayOptions* route, const std::string& slug, const std::string& text);
    // The same for a failure with an event of its own; text is what the
    // message file says.
    void PostFatal(const RouteRelayOptions* route, const std::string& slug, const ProgressEvent& event,
                   const std::string& text);
    // Writes one message file (optional header line first).  A failure says
    // why when the folder is full of unread messages; a file that cannot be
    // written fails without words.
    Status WriteMessage(const std::string& header, const std::string& text);

    std::string DropFolder() const;
    int Counter() const { return m_counter; }

private:
    std::string MessagePath(int number) const;
    int NextFreeNumber();

    FileAccess& m_files;
    Reporter& m_reporter;
    std::string m_workingFolder;
    std::atomic<bool>* const m_fatalFlag;
    int m_counter = 0;
};

}  // namespace pv
