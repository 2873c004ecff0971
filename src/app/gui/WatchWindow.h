#pragma once
// For a window started on a working folder that a running service already
// serves: the question whether to watch that service instead of starting a
// second one, and the read-only window that watches it (the status log and
// heartbeat file the service writes, read again every second).
#include <QDialog>
#include <QTimer>
#include <string>

#include "app/ServiceWatch.h"

class QLabel;
class QPlainTextEdit;

namespace pv::gui {

// Asks what to do about a served working folder: accepted, watch it
// read-only; rejected, quit.  servedBy: who serves it ("process 1234 of user
// pressvane"), when known.
class ServedFolderQuestion final : public QDialog {
public:
    ServedFolderQuestion(QWidget* parent, const std::string& workingFolder, const std::string& servedBy);
};

class WatchWindow final : public QDialog {
public:
    // Lines of the status log shown.
    static constexpr int kLogLines = 200;

    WatchWindow(const std::string& workingFolder, const std::string& servedBy);
    // Reads the log and the heartbeat file again.
    void Refresh();

private:
    ServiceWatch m_watch;
    QLabel* m_logName;
    QPlainTextEdit* m_log;
    QLabel* m_heartbeatName;
    QPlainTextEdit* m_heartbeat;
    QTimer m_timer;
};

}  // namespace pv::gui
