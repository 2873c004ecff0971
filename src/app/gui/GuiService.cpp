#include "app/gui/GuiService.h"

#include <QApplication>
#include <cstdio>

#include "app/FrontEnd.h"
#include "app/PressvaneDlg.h"
#include "app/StatusFeed.h"
#include "app/Usage.h"
#include "app/gui/PressvaneWindow.h"
#include "app/gui/SplashDialog.h"
#include "app/gui/WatchWindow.h"
#include "notify/Product.h"
#include "platform/Signals.h"

namespace pv::gui {

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

// Until the monitor has finished: the window's ticks end the event loop.
void RunWindow(CPressvaneDlg& service, StatusFeed& feed, const StartupOptions& options,
               platform::InstanceLock* instance) {
    PressvaneWindow window(service, feed, platform::DefaultClock(), options.easyExit, instance);
    // Queued: a monitor that finished at once ends the window before the
    // event loop runs, and an exit before it would be lost.  exit, not quit:
    // quit first asks every window to close, which this one refuses.
    QObject::connect(
        &window, &QDialog::finished, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    window.OnInitDialog();
    if (!window.Ended()) window.show();
    QApplication::exec();
}

// Another service serves the folder: say so, and watch it read-only when
// the operator wants that, never starting a second service.
int WatchServedFolder(const StartupOptions& options, const InstanceClaim& instance) {
    std::fprintf(stderr, "pressvane-gui: %s\n", ServedFolderRefusal(options.workingFolder, instance).c_str());
    ServedFolderQuestion question(nullptr, options.workingFolder, instance.folderServedBy);
    if (question.exec() != QDialog::Accepted) return kRefusedStartExitCode;
    WatchWindow watch(options.workingFolder, instance.folderServedBy);
    watch.exec();
    return 0;
}

}  // namespace

int RunGuiService(int& argc, char** argv) {
    // Before Qt looks for a display: asking for the usage needs none.
    if (const std::optional<int> answered = AnswerInfoRequest(Arguments(argc, argv), "pressvane-gui"))
        return *answered;
    // Before Qt looks for a display, too: the refusal needs none.
    const std::string programPath = argc > 0 ? argv[0] : "";
    const Status usable = CheckWorkingFolder(ReadStartupOptions(Arguments(argc, argv), programPath));
    if (!usable.ok()) {
        std::fprintf(stderr, "pressvane-gui: %s\n", usable.message().c_str());
        return kRefusedStartExitCode;
    }
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    // Hidden in the tray is not closed; the window's end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const StartupOptions options = ReadStartupOptions(Arguments(argc, argv), argc > 0 ? argv[0] : "");
    platform::InstallServiceSignals();
    const InstanceClaim instance = ClaimSingleInstance(options);
    if (instance.anotherRuns) return 0;
    if (instance.folderServed) return WatchServedFolder(options, instance);
    if (!options.easyExit) SplashDialog(kProductName, kVersionText).exec();

    StatusFeed feed;  // outlives the service, whose monitor reports until it is joined
    CPressvaneDlg service(options, platform::DefaultClock());
    service.AddObserver(feed);
    service.OnInitDialog();
    for (const std::string& trouble : ClaimTroubleLines(options.workingFolder, instance))
        service.GetReporter().Status(trouble, true);
    RunWindow(service, feed, options, instance.lock.get());
    service.JoinMonitor();
    service.OnTimer();  // the last lines reach the status log
    return 0;
}

}  // namespace pv::gui
