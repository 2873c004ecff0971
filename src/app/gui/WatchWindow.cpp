/*
 * Shows a working folder that another running service already serves, without starting or changing
 * anything. ServedFolderQuestion tells the operator the folder is taken and offers Watch read-only
 * or Quit. WatchWindow then refreshes once a second from the watch object built from the working
 * folder. One pane shows the tail of its status log, the other its heartbeat file, and each pane
 * keeps the reader's scroll place.
 */
#include "app/gui/WatchWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/gui/AppIcon.h"
#include "app/gui/DialogUnits.h"
#include "app/gui/ShownText.h"
#include "notify/Product.h"

namespace pv::gui {

namespace {

constexpr int kRefreshMilliseconds = 1000;

QLabel* AddText(QWidget& parent, QVBoxLayout& layout, const char* name, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout.addWidget(label);
    return label;
}

QPlainTextEdit* AddPane(QWidget& parent, QVBoxLayout& layout, const char* name, int stretch) {
    auto* pane = new QPlainTextEdit(&parent);
    pane->setObjectName(name);
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout.addWidget(pane, stretch);
    return pane;
}

QString Served(const std::string& workingFolder, const std::string& servedBy) {
    QString text = "The working folder " + ShownText(workingFolder) + " is already served by a running service";
    // With an empty servedBy the parenthesis is left out, so the sentence ends straight after
    // "running service".
    if (!servedBy.empty()) text += " (" + ShownText(servedBy) + ")";
    return text + ".";
}

// Keeps the reader's place unless it was at the end, where new lines show.
void ShowFollowing(QPlainTextEdit& pane, const QString& text) {
    // Unchanged text returns early, which leaves the scroll place and any selection alone.
    if (pane.toPlainText() == text) return;
    QScrollBar& bar = *pane.verticalScrollBar();
    // Measured before setPlainText, which resets the bar. A reader at 40 of 100 stays at 40. A
    // reader at 100 follows to the new maximum.
    const bool atEnd = bar.value() == bar.maximum();
    const int place = bar.value();
    pane.setPlainText(text);
    bar.setValue(atEnd ? bar.maximum() : place);
}

}  // namespace

ServedFolderQuestion::ServedFolderQuestion(QWidget* parent, const std::string& workingFolder,
                                           const std::string& servedBy)
    : QDialog(parent) {
    setObjectName("servedFolder");
    setWindowTitle(kServiceName);
    setWindowIcon(ApplicationIcon());
    auto* layout = new QVBoxLayout(this);
    AddText(*this, *layout, "served", Served(workingFolder, servedBy));
    AddText(*this, *layout, "why",
            "A second service on it would relay and publish the same files twice, so none was started. You can "
            "watch the running one read-only: its status log and heartbeat file.");
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* watch = buttons->addButton("&Watch read-only", QDialogButtonBox::AcceptRole);
    watch->setObjectName("watch");
    // Watch is the default, so Enter picks it. Quit and Escape reject, and GuiService then returns
    // the refused-start status.
    watch->setDefault(true);
    buttons->addButton("&Quit", QDialogButtonBox::RejectRole)->setObjectName("quit");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A minimum width, so the wrapped explanation is not squeezed into a narrow column.
    setMinimumWidth(DialogUnits(fontMetrics()).X(260));
}

WatchWindow::WatchWindow(const std::string& workingFolder, const std::string& servedBy) : m_watch(workingFolder) {
    setObjectName("watchWindow");
    setWindowTitle(QString(kServiceName) + " - watching (read-only)");
    setWindowIcon(ApplicationIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);
    AddText(*this, *layout, "served",
            Served(workingFolder, servedBy) + " This window only shows what it writes; it starts and changes nothing.");
    m_logName = AddText(*this, *layout, "statusLogName", "");
    // Stretch 3 against the heartbeat pane's 1: the log gets three quarters of the extra height.
    m_log = AddPane(*this, *layout, "statusLog", 3);
    m_heartbeatName = AddText(*this, *layout, "heartbeatName", "");
    m_heartbeat = AddPane(*this, *layout, "heartbeat", 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    const DialogUnits du(fontMetrics());
    resize(du.Size(394, 300));
    m_timer.setInterval(kRefreshMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start();
    // An immediate refresh, so the panes have content before the first timer second passes.
    Refresh();
}

void WatchWindow::Refresh() {
    const std::string logFile = m_watch.StatusLogFile();
    // An empty file name means there is no log yet, and the line says why.
    m_logName->setText(logFile.empty() ? "No status log yet (the service writes one when its settings say Log=Yes)."
                                       : "Status log " + ShownText(logFile) + ":");
    ShowFollowing(*m_log, ShownText(m_watch.StatusLogTail(kLogLines)));
    const std::string heartbeatFile = m_watch.HeartbeatFile();
    std::string heartbeat;
    // Read even when there is no heartbeat file. The pane is then hidden, and only the label
    // explains.
    const Status read = m_watch.HeartbeatText(heartbeat);
    if (heartbeatFile.empty())
        m_heartbeatName->setText("No heartbeat file (the service's settings do not enable one).");
    else if (!read.ok())
        m_heartbeatName->setText("Heartbeat file " + ShownText(heartbeatFile) + " cannot be read: " +
                                 ShownText(read.message()));
    else
        m_heartbeatName->setText("Heartbeat file " + ShownText(heartbeatFile) + ":");
    m_heartbeat->setVisible(!heartbeatFile.empty());
    // Updated whatever the read gave, so a failed read still shows whatever text it left in
    // heartbeat.
    ShowFollowing(*m_heartbeat, ShownText(heartbeat));
}

}  // namespace pv::gui
