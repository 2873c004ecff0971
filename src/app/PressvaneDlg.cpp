#include "app/PressvaneDlg.h"

#include <unistd.h>

#include "app/SettingsLoader.h"
#include "notify/Product.h"
#include "notify/TimeStamp.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/RunningProgram.h"
#include "relay/CrashLeftovers.h"
#include "transport/PathJoin.h"

namespace pv {

CPressvaneDlg::CPressvaneDlg(const StartupOptions& options, platform::Clock& clock)
    : m_startup(options),
      m_clock(clock),
      m_progress(clock, EarlyLines::held),
      m_reporter(m_progress) {
    const std::time_t now = clock.NowSeconds();
    m_state.lastPassEnd = now;
    m_state.lastGoodPassEnd = now;
    m_state.once = options.once;
    m_state.twice = options.twice;
    m_state.noDelay = options.noDelay;
    m_state.dontMakeDirs = options.dontMakeDirs;
}

CPressvaneDlg::~CPressvaneDlg() {
    if (m_monitorThread.joinable()) {
        m_state.exit = true;
        m_monitorThread.join();
    }
    m_watchdog.Close();
}

void CPressvaneDlg::OnInitDialog() {
    ReadSettings();
    if (const std::string ignored = IgnoredArgumentsLine(m_startup); !ignored.empty())
        m_reporter.Status(ignored, true);
    OpenInFlightRecord();
    m_relay = std::make_unique<RelayService>(
        m_options, RelayContext{m_startup.workingFolder, m_reporter, *m_trace, m_clock, m_state, m_routes,
                                m_inFlight.IsOpen() ? &m_inFlight : nullptr, m_files});
    SendStartupMail();
    CleanUpAfterCrash();
    m_startTime = m_clock.NowSeconds();

    m_state.finished = false;
    m_monitorThread = std::thread([this] { m_relay->GetMonitor().Run(); });
}

// The three rounds of the settings file.  The watchdog, the trace log and the
// status board are built as soon as their keys are known; what is reported
// before they are there is shown at once by the views and held by the hub for
// the trace log and the board.
void CPressvaneDlg::ReadSettings() {
    SettingsLoader loader(m_startup, m_ini, m_reporter);
    m_settingsFile = loader.SettingsFile();
    loader.ReadStartupKeys(m_options);
    // Before anything that names a Windows path (the heartbeat file) or a
    // relative one (route folders hang off the working folder).
    m_environment.SetPathMap(m_options.hostPaths);
    AnchorRelativePaths();
    m_options.watchdog.files = m_files;
    m_watchdog.Open(m_options.watchdog, static_cast<long>(::getpid()), kServiceName, m_reporter);
    loader.ReadMainKeys(m_options, m_routes);
    BuildStatusSinks();
    ReportMissingSettingsFile();
    loader.ReadLaterKeys(m_options);
}

void CPressvaneDlg::AnchorRelativePaths() {
    std::string hostFolder;
    const Status mapped = m_files.ToHostPath(m_startup.workingFolder, hostFolder);
    const std::string& why = mapped.message();
    if (mapped.ok())
        m_environment.SetRelativeBase(hostFolder);
    else
        m_reporter.Status("The working folder " + m_startup.workingFolder + " cannot be used (" + why +
                              "); relative paths are taken in the current folder.",
                          true);
}

void CPressvaneDlg::BuildStatusSinks() {
    m_options.trace.files = m_files;
    m_options.status.files = m_files;
    m_trace.emplace(m_clock, m_options.trace);
    m_files.MakeDirs(m_options.status.statusLogFolder);
    m_status.emplace(m_clock, *m_trace, m_options.status);
    m_progress.HandOnHeld(*m_status, *m_trace);
    m_state.delaySeconds = m_options.relay.delaySeconds;
}

void CPressvaneDlg::ReportMissingSettingsFile() {
    if (m_files.Exists(m_settingsFile) != platform::Existence::absent) return;
    m_reporter.Status("The configuration file " + m_settingsFile + " was not found.", true);
    m_reporter.Status("We will be starting with default settings.", true);
}

void CPressvaneDlg::OpenInFlightRecord() {
    const std::string recordFile = JoinPath(m_startup.workingFolder, "Pressvane\\InFlight.dat");
    m_inFlightOpened = m_inFlight.Open(m_files, recordFile);
}

void CPressvaneDlg::SendStartupMail() {
    const MailOptions& mail = m_options.mail;
    if (!mail.sendStartupEmail || mail.startupEmailTo.empty()) return;
    std::tm local{};
    platform::Clock::LocalTime(m_clock.NowSeconds(), local);
    char subject[64];
    std::snprintf(subject, sizeof subject, "Pressvane is starting up %d/%d/%d %02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    const MailRequest startup{mail.startupEmailTo, subject, subject, {}, ""};
    if (const pv::Status sent = m_relay->Mail().SendMail(startup); !sent.ok())
        m_reporter.Status(UnsentMailText(startup, sent), true);
}

// What a run that died left in shared folders goes before the first pass;
// from then on every lock and copy is noted until it is done.
void CPressvaneDlg::CleanUpAfterCrash() {
    CrashLeftovers leftovers(m_relay->Files(), m_relay->Lock(), m_reporter);
    leftovers.RemoveAbandonedTempFolders(platform::TemporaryFolder());
    if (!m_inFlight.IsOpen()) {
        const std::string& why = m_inFlightOpened.message();
        m_reporter.Status("Unable to keep the record of work under way (" +
                              (why.empty() ? std::string("it could not be opened") : why) +
                              "); after a crash, locks this run took wait for their age limit.",
                          true);
        return;
    }
    leftovers.Clean(m_inFlight.Leftover(), m_routes);
}

std::string CPressvaneDlg::LastStartedLine() const {
    return FormatLocalTime(m_startTime, "Last Started: %m/%d/%Y %H:%M:%S");
}

bool CPressvaneDlg::OnTimer() {
    m_watchdog.Tick(m_clock.NowSeconds(), m_state.lastPassEnd, m_state.lastGoodPassEnd);
    const bool ended = m_state.finished;
    if (m_status) m_status->Refresh();
    return ended;
}

// Said once, however often it is asked (the window, then a signal).
void CPressvaneDlg::RequestExit() {
    if (!m_state.exit.exchange(true))
        m_reporter.Status("Stop requested: the service stops once the file in hand is done.", true);
}

// The count the file access keeps for other threads: the window never
// touches the pool the monitor works with.
int CPressvaneDlg::OpenFtpConnections() const { return m_relay ? m_relay->Files().OpenConnections() : 0; }

// The settings file may not be writable; the choice then lasts for this run.
void CPressvaneDlg::WriteMinimizeToSystemTray(bool on) {
    m_options.minimizeToSystemTray = on;
    m_ini.WriteString("Pressvane", "Minimize To System Tray", YesNo(on), SettingsLoader::SettingsFileOf(m_startup));
}

void CPressvaneDlg::TogglePause() {
    m_state.pause = !m_state.pause;
    m_reporter.Status(m_state.pause ? "Paused." : "Unpaused.", true);
}

void CPressvaneDlg::JoinMonitor() {
    if (m_monitorThread.joinable()) m_monitorThread.join();
}

}  // namespace pv
