/*
 * Runs the service as a console process. RunConsoleService answers an info request, reads the
 * options, and refuses to start with kRefusedStartExitCode when a typed working folder is absent
 * or the folder is already served; it returns 0 when another instance runs. Otherwise it builds
 * the printer, the service and the manager status in that order, adds both as observers,
 * initializes the service, reports lock trouble, tells the service manager it is ready and hands
 * over to RunTicks. RunTicks loops until OnTimer returns true, then joins the monitor.
 */
#include "app/ConsoleService.h"

#include <cstdio>
#include <unistd.h>

#include "app/ConsolePrinter.h"
#include "app/FrontEnd.h"
#include "app/ManagerStatus.h"
#include "app/PressvaneDlg.h"
#include "app/Usage.h"
#include "app/WindowTicker.h"
#include "platform/ServiceManager.h"
#include "platform/Signals.h"

namespace pv {

namespace {

constexpr auto kTickPeriod = std::chrono::milliseconds(kTickMilliseconds);

void RunTicks(CPressvaneDlg& service, platform::InstanceLock* instance, ManagerStatus& managerStatus,
              ConsolePrinter& console) {
    // Keeps STOPPING=1 to a single notice even when ExitRequested stays true on later ticks.
    bool stopping = false;
    for (;;) {
        if (TakeOutsideRequests(service, instance))
            service.GetReporter().Status("Another start of the service asked this one to show itself.", false);
        managerStatus.ShowPaused(service.Paused());
        if (!stopping && service.ExitRequested()) {
            stopping = true;
            platform::NotifyServiceManager("STOPPING=1");
            managerStatus.ShowStopping();
        }
        if (service.OnTimer()) break;
        console.Flush();  // nothing held while the service waits
        service.WaitForTick(kTickPeriod);
    }
    // The monitor is joined before the last OnTimer, so what it reported up to the end is still
    // passed on.
    service.JoinMonitor();
    service.OnTimer();  // the last lines reach the status log
}

}  // namespace

int RunConsoleService(const std::vector<std::string>& arguments, const std::string& programPath) {
    if (const std::optional<int> answered = AnswerInfoRequest(arguments, "pressvane")) return *answered;
    const StartupOptions options = ReadStartupOptions(arguments, programPath);
    if (const Status usable = CheckWorkingFolder(options); !usable.ok()) {
        std::fprintf(stderr, "pressvane: %s\n", usable.message().c_str());
        return kRefusedStartExitCode;
    }
    platform::InstallServiceSignals();
    const InstanceClaim instance = ClaimSingleInstance(options);
    // The running instance was asked to show itself, so this start ends quietly.
    if (instance.anotherRuns) return 0;
    if (instance.folderServed) {
        std::fprintf(stderr, "pressvane: %s\n", ServedFolderRefusal(options.workingFolder, instance).c_str());
        return kRefusedStartExitCode;
    }

    platform::Clock& clock = platform::DefaultClock();
    // Outlives the service, whose monitor reports until it is joined.
    ConsolePrinter console(stdout, platform::IsJournalStream(STDOUT_FILENO));
    CPressvaneDlg service(options, clock);
    // Observes until the monitor is joined, which RunTicks waits for.
    ManagerStatus managerStatus(
        clock, [&service] { return service.PassDelaySeconds(); },
        [](const std::string& state) { platform::NotifyServiceManager(state); });
    service.AddObserver(console);
    service.AddObserver(managerStatus);
    service.OnInitDialog();
    // Passed as warnings once OnInitDialog has run, so they go out through the observers added
    // above.
    for (const std::string& trouble : ClaimTroubleLines(options.workingFolder, instance))
        service.GetReporter().Status(trouble, true);
    console.PrintLine("Working folder: " + service.WorkingFolder());
    console.PrintLine(service.LastStartedLine());
    platform::NotifyServiceManager("READY=1\nSTATUS=Working folder " + service.WorkingFolder());
    managerStatus.SendAgain();  // the monitor may have begun its pass already
    RunTicks(service, instance.lock.get(), managerStatus, console);
    return 0;
}

}  // namespace pv
