/*
 * Builds and runs the main window over the service. It is a fixed-size dialog placed in dialog
 * units, with a tray icon, a tray menu and a 250 ms timer. Each tick first takes outside show
 * requests from the instance lock, then asks the WindowTicker what to show and paints it, and ends
 * the window once the monitor has finished. The window is also the TrayHost: TrayState decides
 * where the window and icon go and calls back into the host methods here. MainWindowController
 * handles pause, Escape and close requests, and close requests go through the exit warning. The
 * window closes only through End.
 */
#include "app/gui/PressvaneWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>

#include "app/FrontEnd.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/AppIcon.h"
#include "app/gui/DialogUnits.h"
#include "app/gui/ShownText.h"
#include "notify/Product.h"

namespace pv::gui {

namespace {

QLabel* AddLabel(QWidget& parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(name);
    return label;
}

// The tray tip while running. ShowPaused adds " - Paused" to it and takes it off again.
constexpr const char* kTrayTip = "Quillmark - Fernwick";

// The latest standing failures shown under the status display; the tip
// names them all.
constexpr size_t kFailuresShown = 3;

}  // namespace

// m_controller is built from m_tray, which the header declares before it, so the tray state exists
// by the time the controller takes it.
PressvaneWindow::PressvaneWindow(CPressvaneDlg& service, StatusFeed& feed, platform::Clock& clock, bool easyExit,
                                 platform::InstanceLock* instance)
    // A tool window (no task-bar button) until the tray logic gives it its
    // button, as it believes at the start.
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_service(service),
      m_instance(instance),
      m_controller(service, m_tray, easyExit),
      m_ticker(service, feed, clock) {
    setObjectName("pressvaneWindow");
    setWindowTitle(kServiceName);
    setWindowIcon(ApplicationIcon());
    BuildControls();
    BuildTray();
    // The timer is only set up here. OnInitDialog starts it, so no tick runs before the texts,
    // tray and controller are ready.
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
}

// The tray logic gets its end call while the tray icon and menu still exist. They are Qt children,
// which the QObject base deletes only after this body.
PressvaneWindow::~PressvaneWindow() { m_tray.OnDestroy(); }

void PressvaneWindow::BuildControls() {
    const DialogUnits du(fontMetrics());
    setFixedSize(du.Size(394, 235));
    du.Place(*AddLabel(*this, "product", QString(kProductName) + " (TM)"), 34, 7, 52, 8);
    du.Place(*AddLabel(*this, "version", kVersionText), 92, 7, 47, 8);
    // Created empty. OnInitDialog fills and places the start line and run path, and Show does the
    // same for the running line.
    m_startLine = AddLabel(*this, "startLine", "");
    m_runningLine = AddLabel(*this, "runningLine", "");
    m_runPath = AddLabel(*this, "runPath", "");
    m_status = new QPlainTextEdit(this);
    m_status->setObjectName("statusDisplay");
    m_status->setReadOnly(true);
    m_status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // ShowFailures works out this same rectangle again. The two must stay equal, or the status
    // display jumps when failures come and go.
    m_status->setGeometry(du.Rect(7, 39, 380, 172));
    m_failures = AddLabel(*this, "lastFailures", "");
    m_failures->setStyleSheet("color: #b00000;");
    // Stays hidden until ShowFailures has at least one line.
    m_failures->hide();
    m_minimizeToTray = new QCheckBox("&Minimize to the System Tray", this);
    m_minimizeToTray->setObjectName("minimizeToTray");
    du.Place(*m_minimizeToTray, 7, 218, 103, 10);
    QLabel* connectionsLabel = AddLabel(*this, "connectionsLabel", "Open FTP Connections:");
    du.Place(*connectionsLabel, 139, 217, 77, 8);
    m_connections = AddLabel(*this, "connections", "0");
    // After its label, however wide the font made that.
    QRect count = du.Rect(220, 217, 19, 8);
    // The count moves right when the font made its label wider than its slot. Its left edge
    // becomes the larger of its own left and the label's right plus 3 units.
    count.moveLeft(std::max(count.left(), connectionsLabel->geometry().right() + du.X(3)));
    m_connections->setGeometry(count);
    m_pause = new QPushButton(PauseButtonText(false), this);
    m_pause->setObjectName("pause");
    // Not an auto-default button, so pressing Enter in the window does not pause the service.
    m_pause->setAutoDefault(false);
    m_pause->setGeometry(du.Rect(310, 214, 36, 14));
    connect(m_pause, &QPushButton::clicked, this, [this] {
        // The button takes the text the controller returns. The title and tray tip are refreshed
        // at once instead of at the next tick.
        m_pause->setText(m_controller.OnPause());
        ShowPaused(m_service.Paused());
    });
    connect(m_minimizeToTray, &QCheckBox::clicked, this,
            [this](bool checked) { m_controller.OnMinimizeToTrayClicked(checked); });
    // Where the system menu would carry it: the window's own context menu.
    auto* about = new QAction("&About Pressvane...", this);
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
    addAction(about);
    // Right-clicking the window shows its actions, which here is only About.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PressvaneWindow::BuildTray() {
    m_trayMenu = new QMenu("SysTray Menu", this);
    // Restore is the menu's default action.
    QAction* restore = m_trayMenu->addAction("&Restore", this, [this] { m_tray.RestoreFromTray(); });
    m_trayMenu->addAction("&Close", this, [this] { m_tray.CloseFromTray(); });
    m_trayMenu->addAction("&About...", this, [this] { ShowAbout(); });
    m_trayMenu->setDefaultAction(restore);
    m_trayIcon = new QSystemTrayIcon(ApplicationIcon(), this);
    m_trayIcon->setToolTip(kTrayTip);
    m_trayIcon->setContextMenu(m_trayMenu);
    // Maps Qt's activation reasons to the tray logic's icon events. Other reasons, such as a
    // middle click, are dropped.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                m_tray.OnIconNotification(TrayState::kIconId, IconEvent::leftDown);
                break;
            case QSystemTrayIcon::DoubleClick:
                m_tray.OnIconNotification(TrayState::kIconId, IconEvent::leftDoubleClick);
                break;
            case QSystemTrayIcon::Context:
                m_tray.OnIconNotification(TrayState::kIconId, IconEvent::contextMenu);
                break;
            default:
                break;
        }
    });
}

void PressvaneWindow::OnInitDialog() {
    // Needs the service's own start to have run, because it shows the service's last started line
    // and working folder.
    m_startLine->setText(ShownText(m_service.LastStartedLine()));
    m_runPath->setText(ShownText(m_service.WorkingFolder()));
    const DialogUnits du(fontMetrics());
    du.Place(*m_startLine, 11, 17, 112, 8);
    du.Place(*m_runPath, 11, 28, 372, 8);
    m_controller.OnInitDialog();
    // Read after the controller's OnInitDialog, which sets the value this checkbox shows.
    m_minimizeToTray->setChecked(m_controller.MinimizeToTray());
    m_timer.start();
    // An immediate tick, so the window shows the current state without waiting 250 ms.
    OnTick();
}

void PressvaneWindow::ShowAbout() {
    AboutDialog about(this, m_service.StartTime());
    about.exec();
}

void PressvaneWindow::OnTick() {
    // Show requests are taken before the ticker, so they restore the window even on a tick that
    // paints nothing.
    if (TakeOutsideRequests(m_service, m_instance)) m_tray.RestoreFromTray();
    const std::optional<WindowShows> shows = m_ticker.OnTimer();
    if (!shows) return;
    Show(*shows);
    // Painted first, so the last lines reach the window before it ends.
    if (shows->end) End();
}

void PressvaneWindow::Show(const WindowShows& shows) {
    m_runningLine->setText(QString::fromStdString(shows.runningLine));
    DialogUnits(fontMetrics()).Place(*m_runningLine, 158, 17, 137, 8);
    m_connections->setText(QString::number(shows.ftpConnections));
    m_pause->setText(PauseButtonText(shows.paused));
    ShowPaused(shows.paused);
    if (shows.failuresChanged) ShowFailures(shows.failures);
    // The status text is replaced only when it changed. It is then scrolled to the end so the
    // newest line shows.
    if (!shows.displayChanged) return;
    m_status->setPlainText(ShownText(shows.displayText));
    m_status->verticalScrollBar()->setValue(m_status->verticalScrollBar()->maximum());
}

// Each failing route's last failure, until the route next succeeds: the
// status display gives up the room they need at its foot, and has it back
// once none stands.
void PressvaneWindow::ShowFailures(const std::vector<std::string>& failures) {
    const DialogUnits du(fontMetrics());
    const QRect area = du.Rect(7, 39, 380, 172);
    const QFontMetrics metrics = m_failures->fontMetrics();
    QStringList lines;
    QStringList all;
    // With 5 failures, shown is 3. There is a heading, then failures 2, 3 and 4, each cut to the
    // area's width, and the tip lists all 5. With 2 failures there is no heading. With none, the
    // label hides and the height is 0.
    const size_t shown = std::min(failures.size(), kFailuresShown);
    if (failures.size() > shown) lines << QString("Last failures of %1 routes; the latest:").arg(failures.size());
    for (size_t i = 0; i < failures.size(); ++i) {
        const QString line = "Last failure: " + ShownText(failures[i]);
        all << line;
        if (i >= failures.size() - shown) lines << metrics.elidedText(line, Qt::ElideRight, area.width());
    }
    m_failures->setText(lines.join('\n'));
    m_failures->setToolTip(all.join('\n'));
    m_failures->setVisible(!lines.isEmpty());
    // One line spacing per line plus a 2-unit gap. A heading and 3 failures take 4 spacings plus
    // the gap.
    const int height = lines.isEmpty() ? 0 : static_cast<int>(lines.size()) * metrics.lineSpacing() + du.Y(2);
    m_status->setGeometry(area.adjusted(0, 0, 0, -height));
    // The label starts 2 units below the shrunk display's bottom and fills the rest of the
    // original rectangle.
    m_failures->setGeometry(area.left(), area.bottom() + 1 - height + du.Y(2), area.width(), height - du.Y(2));
}

// A paused service says so where it is seen when the window is not: the
// task bar and the tray icon's tip.
void PressvaneWindow::ShowPaused(bool paused) {
    const QString title = paused ? QString(kServiceName) + " - Paused" : QString(kServiceName);
    // Called on every tick: an unchanged title returns here, so the title and tip are not set
    // again each time.
    if (windowTitle() == title) return;
    setWindowTitle(title);
    m_trayIcon->setToolTip(paused ? QString(kTrayTip) + " - Paused" : QString(kTrayTip));
}

// Open dialogs go with the window; the window ends once.
void PressvaneWindow::End() {
    // The flag also makes closeEvent accept and CloseRequest do nothing from now on.
    if (m_ending) return;
    m_ending = true;
    m_timer.stop();
    // An open exit warning is rejected, so its exec returns with no answer.
    m_exitWarning.Dismiss();
    // done emits finished, and GuiService's queued connection then ends the event loop.
    done(kEndedResult);
}

// The window closes only by its end; a close before that is a request.
void PressvaneWindow::closeEvent(QCloseEvent* event) {
    if (m_ending) return event->accept();
    // A close while running is ignored. The controller decides through the exit warning whether
    // the service ends.
    event->ignore();
    m_controller.OnCloseRequest(m_exitWarning);
}

// Qt tells of a minimise or restore once it happened; the tray logic then
// decides where the window goes.
void PressvaneWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !m_tray.Minimised()) {
        // If the tray logic does not take the minimise, the window is put back to normal.
        if (m_tray.OnMinimise() == MinimiseOutcome::ignored) showNormal();
    } else if (!isMinimized() && m_tray.Minimised() && isVisible()) {
        m_tray.OnRestore();
    }
}

bool PressvaneWindow::TrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool PressvaneWindow::AddIcon() {
    // Without a system tray the icon cannot be added, and false tells the tray logic so.
    if (!TrayAvailable()) return false;
    m_trayIcon->show();
    return true;
}

bool PressvaneWindow::RemoveIcon() {
    m_trayIcon->hide();
    return true;
}

// A tool window has no task-bar button.
void PressvaneWindow::SetTaskbarButton(bool present) {
    // Only the window-type bits change; the title and button hints are kept. Qt hides a window
    // whose flags are set, so it must be shown again afterwards.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | (present ? Qt::Dialog : Qt::Tool));
}

void PressvaneWindow::HideWindow() { hide(); }

void PressvaneWindow::ShowWindow() { showNormal(); }

void PressvaneWindow::MinimiseWindow() {
    // Acts only when the state differs, so calls repeated by the tray logic change nothing.
    if (!isMinimized()) showMinimized();
}

void PressvaneWindow::RestoreWindow() {
    if (isMinimized() || !isVisible()) showNormal();
}

void PressvaneWindow::RaiseWindow() {
    raise();
    activateWindow();
}

void PressvaneWindow::ShowTrayMenu() {
    // A menu that is already open is not popped up again.
    if (!m_trayMenu->isVisible()) m_trayMenu->popup(QCursor::pos());
}

void PressvaneWindow::CloseRequest() {
    // Ignored once the window is ending, as closeEvent does.
    if (!m_ending) m_controller.OnCloseRequest(m_exitWarning);
}

}  // namespace pv::gui
