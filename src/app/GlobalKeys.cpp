/*
 * Reads the settings file's global keys into ServiceOptions and the route list in three public
 * rounds: ReadStartupKeys, ReadMainKeys, then ReadLaterKeys. ReadMainKeys reads the trace keys and
 * the keys before the routes, then the routes through a RouteReader, then warns about routes with
 * no outputs, and ends with copy extensions, folders and the copy path list. Several readers write
 * a value back in the form it was understood, such as lowercased extensions, canonical TLS and
 * order names, or a logon delay pulled into range. ReadCopyPaths is also public, so the copy path
 * list can be built without a Reporter.
 */
#include "app/GlobalKeys.h"

#include <algorithm>
#include <chrono>

#include "config/HostPathSettings.h"
#include "config/RouteReader.h"
#include "platform/FileSystem.h"
#include "platform/Wildcard.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FileString.h"
#include "transport/FtpTlsSetting.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

constexpr const char* kMain = "Pressvane";
constexpr const char* kPlaceholderAddress = "someone@example.invalid";
// Inclusive bounds for "Delay After Logon In Seconds". CheckedDelayAfterLogon enforces them, and
// its two messages spell out the same numbers.
constexpr int kMinDelayAfterLogon = 3;
constexpr int kMaxDelayAfterLogon = 60;

}  // namespace

void ReadStartupKeys(SettingsReader& reads, Reporter& reporter, ServiceOptions& options) {
    options.hostPaths = ReadHostPathSettings(reads, reporter);
    options.minimizeToSystemTray = reads.PositiveBool(kMain, "Minimize To System Tray", "Yes");
    StoryOptions& stories = options.stories;
    stories.linesToIgnoreOnTopOfStory = reads.Integer(kMain, "LinesToIgnoreOnTopOfStory", 0);
    stories.replaceSpacesWithDashes = reads.PositiveBool(kMain, "Replace Spaces With In Dashes Output Names", "Yes");
    HeartbeatSettings& heartbeat = options.status.heartbeat;
    heartbeat.enabled = reads.PositiveBool("HeartBeat", "Enable", "No");
    heartbeat.fileName = reads.String("HeartBeat", "Filename", "C:\\Temp\\PressvaneHeartBeat.txt");
    heartbeat.maxFileSizeInBytes = reads.Integer("HeartBeat", "MaxFileSizeInBytes", 5000);
    WatchdogSettings& watchdog = options.watchdog;
    // A zero delay or a zero timeout leaves the watchdog off. The library key is then neither read
    // nor written, and the field keeps its prior value.
    watchdog.delaySeconds = reads.Integer("KickOff", "Delay-In-Seconds", 0);
    watchdog.timeoutSeconds = reads.Integer("KickOff", "Timeout-In-Seconds", 30);
    watchdog.fatalErrorTimeoutMinutes = reads.Integer("KickOff", "Fatal-Error-Timeout-In-Minutes", 30);
    // Read only when the watchdog is switched on.
    if (watchdog.delaySeconds != 0 && watchdog.timeoutSeconds != 0)
        watchdog.library = reads.String("KickOff", "Library", "libkeepwell.so");
}

namespace {

// Out-of-range values are corrected and reported (nobody is there to click a
// message box away).
int CheckedDelayAfterLogon(CIni& ini, const std::string& file, Reporter& reporter) {
    // The default is the minimum, so a missing key yields 3 with no correction. A stored 0 becomes
    // 3 and a stored 90 becomes 60. Only one of the two checks can fire, because a value raised to
    // 3 never exceeds 60.
    int delay = ini.ReadInt("Debug", "Delay After Logon In Seconds", kMinDelayAfterLogon, file);
    // Each correction is shown as a status line, traced, and written back, so the next start reads
    // a value already in range.
    auto correct = [&](int value, const char* text) {
        reporter.Status(text, true);
        reporter.Trace(text);
        ini.WriteInt("Debug", "Delay After Logon In Seconds", value, file);
        return value;
    };
    if (delay < kMinDelayAfterLogon)
        delay = correct(kMinDelayAfterLogon,
                        "Delay After Logon In Seconds minimum value is 3 so it has been changed to 3.");
    if (delay > kMaxDelayAfterLogon)
        delay = correct(kMaxDelayAfterLogon,
                        "Delay After Logon In Seconds maximum value is 60 so it has been changed to 60.");
    return delay;
}

std::vector<std::string> ReadCopyExtensions(SettingsReader& reads) {
    // The value is lowercased and stored that way before it is split. For example, "WAV,Mp3" is
    // written back as "wav,mp3" and then split into its entries.
    std::string value = reads.Peek(kMain, "CopyExtensions", "WAV,MP2,MP3,JPG,BMP,WMA,WMV");
    for (char& c : value) c = platform::AsciiLower(c);
    reads.Write(kMain, "CopyExtensions", value);
    return SplitList(value);
}

// Obsolete: a value left there is replaced by a note; a missing key stays missing.
void RetireNoCopyExtensions(SettingsReader& reads) {
    constexpr const char* kNote = "This key is no longer used and may be deleted.";
    // The note is itself non-empty, so it is rewritten with the same text on each start.
    if (!reads.Peek(kMain, "NoCopyExtensions", "").empty()) reads.Write(kMain, "NoCopyExtensions", kNote);
}

void WarnAboutRoutesWithoutOutputs(const RouteList& routes, Reporter& reporter) {
    for (const auto& route : routes) {
        // A route publishes when it processes .dat or .txt files or precreates .txt files. Only a
        // route that does none of these and has no destination folder is reported. It is still
        // kept in the list.
        const bool publishes = route->story.m_bProcessDatFiles || route->story.m_bProcessTxtFiles || route->story.m_bPrecreateTxtFiles;
        if (publishes || !route->relay.m_destDirs.empty()) continue;
        reporter.Status("The route for " + FolderForDisplay(route->relay.m_inDir.Written()) +
                            " has no output folder; files arriving there are left in place.",
                        true);
    }
}

void ReadRouteKeys(SettingsReader& reads, CIni& ini, const StartupOptions& startup, RouteList& routes) {
    // The conversion and the template writing run on the same reader before ReadRoutes, so the
    // routes are read only after both have run.
    RouteReader reader(reads, ini, startup.workingFolder, startup.execute);
    reader.ConvertOldConfiguration();
    reader.WriteRouteZeroTemplate();
    routes = reader.ReadRoutes();
}

// The list is optional: most installations have none, and its absence is
// said plainly.  A list that is there but cannot be read is a fatal error.
void ReadCopyPathList(const platform::HostFiles& files, const std::string& workingFolder,
                      std::vector<std::string>& copyPaths, Reporter& reporter) {
    std::string listFile;
    // ReadCopyPaths fills listFile and the first entry before it can fail, so copyPaths.front()
    // below is always there.
    if (ReadCopyPaths(files, workingFolder, copyPaths, &listFile)) return;
    // Only a list file known to be absent counts as the optional case. Any other existence answer
    // means the file is there or cannot be checked, and that is reported as fatal.
    if (files.Exists(listFile) == platform::Existence::absent)
        reporter.Status("No copy path list " + listFile +
                            " (optional). Each of its lines (Name;Folder) names a further folder whose files linked "
                            "from a story are copied with it; without it, only those under " + copyPaths.front() +
                            " are.",
                        true);
    else
        reporter.Status("\nFATAL ERROR!!!\nWe can't open the cusdir32.dat file at " + listFile + "\n", true);
}

// Tracing of the file access and of the FTP clients needs the trace log on.
void TakeTraceSwitches(ServiceOptions& options) {
    const TraceLogSettings& trace = options.trace;
    // Tracing counts as on when a trace log file name is set. For example, TraceLogFtpFile=Yes
    // with an empty file name leaves traceFtpFile false.
    const bool tracing = !trace.fileName.empty();
    options.files.traceFtpFile = trace.traceFtpFile && tracing;
    options.files.client.traceClient = trace.traceFtpClient && tracing;
}

// The keys before the routes.
void ReadKeysBeforeRoutes(SettingsReader& reads, CIni& ini, Reporter& reporter, ServiceOptions& options) {
    const std::string& file = reads.File();
    TraceLogSettings& trace = options.trace;
    // The three trace keys are read first because TakeTraceSwitches combines them at the end of
    // this function.
    trace.fileName = ini.ReadString(kMain, "TraceLogFilename", "", file);
    trace.traceFtpFile = ini.ReadBool(kMain, "TraceLogFtpFile", false, file);
    trace.traceFtpClient = ini.ReadBool(kMain, "TraceLogFtpClient", false, file);
    StatusBoardSettings& status = options.status;
    options.minimizeToSystemTray = reads.PositiveBool(kMain, "Minimize To System Tray", "Yes");
    options.relay.delaySeconds = reads.Integer(kMain, "Delay", 5, 1);
    status.displayLines = reads.Integer(kMain, "Display Lines", 20, 0, 100);
    options.lock.retryDelaySeconds = reads.Integer(kMain, "Lock Retry Delay Seconds", 5);
    options.lock.maxTimeOutMinutes = reads.Integer(kMain, "Lock Max Time Out Minutes", 240);
    options.lock.maxInUseAgeMinutes = reads.Integer(kMain, "Lock Max InUse Age Minutes", 60);
    options.audio.throttlingPercentage = reads.Integer(kMain, "Throttling Percentage", 50, 1);
    status.statusLog = reads.PositiveBool(kMain, "Log", "Off");
    StoryOptions& stories = options.stories;
    stories.backupOutputFiles = reads.PositiveBool(kMain, "BackupOutputFiles", "Yes");
    reporter.Trace("BackupOutputFiles ini key = " + std::string(YesNo(stories.backupOutputFiles)));
    stories.useUnicodeConversions = reads.PositiveBool(kMain, "Use-Unicode-Conversions", "No", true);
    options.files.client.logLogons = ini.ReadBool("Debug", "Log FTP logons", false, file);
    ini.ReadString("Debug", "Delay After Logon In Seconds Range", "The range of the Delay After Logon is 3 - 60",
                   file);
    // The correction writes through the same CIni and file that the other Debug keys use.
    options.files.delayAfterLogonSeconds = CheckedDelayAfterLogon(ini, file, reporter);
    stories.transferAllLinks = reads.PositiveBool(kMain, "Transfer All Links", "No", true);
    stories.archiveDatabasePassword = ini.ReadString(kMain, "Archive Database Password", "", file, false);
    TakeTraceSwitches(options);
}

}  // namespace

bool ReadCopyPaths(const platform::HostFiles& files, const std::string& workingFolder, std::vector<std::string>& paths,
                   std::string* listFile) {
    // assign drops any paths left from an earlier call. The working folder's Pressvane\In is
    // always the first entry.
    paths.assign(1, JoinPath(workingFolder, "Pressvane\\In"));
    const std::string file = JoinPath(workingFolder, "system\\CusDir32.dat");
    // The name is handed out before the open, so a caller can name the file even when it cannot be
    // opened.
    if (listFile) *listFile = file;
    CFileString list(files);
    if (!list.Open(file, platform::File::modeRead)) return false;
    for (std::string line; list.ReadLine(line);) {
        if (TrimBlanks(line).empty()) continue;
        const size_t semicolon = line.find(';');
        // A line without ";" is taken whole. For example, "News;\\srv\share" yields "\\srv\share"
        // followed by a separator.
        std::string path = semicolon == std::string::npos ? line : line.substr(semicolon + 1);
        AppendPathSeparator(path);
        paths.push_back(std::move(path));
    }
    // A list that could not be read to its end (a folder in its place, a
    // failing disk) counts as one that could not be opened.
    const bool readWhole = !list.ReadFailed();
    list.Close();
    // On a failed read, the entries added from the file are dropped and only the first entry
    // stays, the same as a list that never opened.
    if (!readWhole) paths.resize(1);
    return readWhole;
}

void ReadMainKeys(SettingsReader& reads, CIni& ini, Reporter& reporter, const StartupOptions& startup,
                  ServiceOptions& options, RouteList& routes) {
    const std::string& workingFolder = startup.workingFolder;
    ReadKeysBeforeRoutes(reads, ini, reporter, options);
    // The routes are read between the early keys and the copy keys, which keeps the order
    // operators see in the file.
    ReadRouteKeys(reads, ini, startup, routes);
    WarnAboutRoutesWithoutOutputs(routes, reporter);
    StoryOptions& stories = options.stories;
    stories.copyExtensions = ReadCopyExtensions(reads);
    RetireNoCopyExtensions(reads);
    stories.defaultPlayPath = reads.String(kMain, "DefaultPlayPath", "W:\\Audio");
    RelayedAudioSettings& audio = options.audio;
    audio.compressionBatchFolder =
        reads.String(kMain, "CompressionBatchFilePath", JoinPath(workingFolder, "Pressvane\\BatFiles\\"));
    // The reader is passed a lower bound of 1, and the result becomes a duration. The default is
    // 600 seconds.
    audio.programTimeLimit = std::chrono::seconds(reads.Integer(kMain, "Compression Time Limit Seconds", 600, 1));
    // The list file is read through the host file access that the CIni uses.
    ReadCopyPathList(ini.Files().Host(), workingFolder, stories.copyPaths, reporter);
}

namespace {

// "Verify", "NoVerify" or "Off" (case ignored); anything else is taken as
// "Verify", the safe choice.  Written back as understood.
MailTls ReadMailTls(SettingsReader& reads) {
    const std::string value = reads.Peek(kMailSection, kMailTlsKey, "Verify");
    MailTls tls = MailTls::verify;
    std::string canonical = "Verify";
    if (NamesEqual(value, "NoVerify")) {
        tls = MailTls::noVerify;
        canonical = "NoVerify";
    } else if (NamesEqual(value, "Off")) {
        tls = MailTls::off;
        canonical = "Off";
    }
    // Written back on every start, even when it is unchanged. Unlike the publish order, this
    // happens whether or not the stored text differs.
    reads.Write(kMailSection, kMailTlsKey, canonical);
    return tls;
}

// Section "Postiex": the mail server and who gets which mail.  Placeholders
// keep mail unusable until the operator fills them in.  Mail is off while the
// server or the sender is empty; an empty user sends without logging in (a
// relay that trusts the newsroom's network).
void ReadMailKeys(SettingsReader& reads, MailOptions& mail, StoryOptions& stories) {
    constexpr const char* kMail = kMailSection;
    MailSettings& server = mail.server;
    server.server = reads.String(kMail, "SMTP Server", "smtp.example.invalid");
    server.user = reads.String(kMail, "User ID", "MyUserID");
    server.password = reads.String(kMail, "Password", "password-not-set");
    server.sender = reads.String(kMail, "Email From", "pressvane@example.invalid");
    server.tls = ReadMailTls(reads);
    // Both defaults are non-empty, so mail turns off here only when the operator empties the
    // server or the sender.
    mail.on = !server.server.empty() && !server.sender.empty();
    mail.sendStartupEmail = reads.PositiveBool(kMail, "Send Startup Via Postie", "No");
    mail.startupEmailTo = reads.String(kMail, "Startup Email To", kPlaceholderAddress);
    stories.sendRestoralAttempts = reads.PositiveBool(kMail, "Send Restoral Attempts Via Postie", "No");
    stories.restoralAttemptsEmailTo = reads.MarkerString(kMail, "Restoral Attempts Email To", kPlaceholderAddress);
    stories.sendRestoralFailures = reads.PositiveBool(kMail, "Send Restoral Failures Via Postie", "No");
    stories.restoralFailuresEmailTo = reads.String(kMail, "Restoral Failures Email To", kPlaceholderAddress);
}

// "Verify" or "NoVerify" (case ignored); anything else is taken as "Verify",
// the safe choice.  Written back as understood.
bool ReadFtpTlsVerify(SettingsReader& reads) {
    // Any value other than NoVerify, compared without regard to case, means verify. For example,
    // "noverify" gives false and "yes" gives true, and each is written back as the matching
    // constant.
    const bool verify = !NamesEqual(reads.Peek(kFtpSection, kFtpTlsKey, kFtpTlsVerify), kFtpTlsNoVerify);
    reads.Write(kFtpSection, kFtpTlsKey, verify ? kFtpTlsVerify : kFtpTlsNoVerify);
    return verify;
}

PublishOrder ReadPublishOrder(SettingsReader& reads) {
    // "OS" and any unknown value both mean the listing order.
    const std::string value = reads.MarkerString(kMain, "PublishOrder", "OS");
    PublishOrder order = PublishOrder::listing;
    std::string canonical = "OS";
    if (NamesEqual(value, "Oldest")) {
        order = PublishOrder::oldestFirst;
        canonical = "Oldest";
    } else if (NamesEqual(value, "Newest")) {
        order = PublishOrder::newestFirst;
        canonical = "Newest";
    }
    // The comparison is exact, so "newest" is rewritten as "Newest" and "Random" as "OS". A value
    // that already matches is left untouched.
    if (canonical != value) reads.Write(kMain, "PublishOrder", canonical);
    return order;
}

// Section "ONHOLD": what happens to a story whose first alias failed.
void ReadOnHoldKeys(SettingsReader& reads, const std::string& workingFolder, StoryOptions& stories) {
    stories.putRetriesOnHold = reads.MarkerBool("ONHOLD", "Put-Retries-On-Hold", true);
    stories.warnViaPinwell = reads.MarkerBool("ONHOLD", "Warn-via-PINWELL", true);
    stories.pinwellPath = reads.MarkerString("ONHOLD", "PINWELL-path", JoinPath(workingFolder, "pinwell\\"));
    stories.warnViaEmail = reads.MarkerBool("ONHOLD", "Warn-Via-Email", false);
    stories.onHoldEmailTo = reads.MarkerString("ONHOLD", "OnHoldEmailTo", kPlaceholderAddress);
    stories.emailDelays = reads.MarkerBool("ONHOLD", "Email-Delays", false);
    // The boolean key is stored as a count of minutes: true gives 1 and false gives 0.
    stories.delayTimeoutMinutes = reads.MarkerBool("ONHOLD", "DelayTimeout", true) ? 1 : 0;
    stories.delayEmailTo = reads.MarkerString("ONHOLD", "DelayEmailTo", kPlaceholderAddress);
}

}  // namespace

void ReadLaterKeys(SettingsReader& reads, const std::string& workingFolder, ServiceOptions& options) {
    // Mail comes first, and it also fills the restoral mail fields of the story options.
    ReadMailKeys(reads, options.mail, options.stories);
    FileAccessSettings& files = options.files;
    files.secondsBetweenFtpCommands = reads.Integer(kFtpSection, "Seconds Delay Between FTP Commands", 1);
    files.client.verifyTls = ReadFtpTlsVerify(reads);
    options.mail.debugEmail = reads.MarkerBool("Debug", "Debug Email Enable", false);
    options.mail.debugEmailTo = reads.MarkerString("Debug", "Debug Email To", kPlaceholderAddress);
    RelayedAudioSettings& audio = options.audio;
    audio.saveEntireCartDataToTag = reads.MarkerBool("Cart chunk", "SaveEntireCartDataToTag-vers6-and-higher", false);
    audio.convertCartToChunk = reads.MarkerBool("Cart chunk", "convert-cart-to-chunk", false);
    audio.nameFromCartMode =
        CAudioFileHeader::NameModeFromSetting(reads.MarkerString("Cart chunk", "TargetName-from-CART", "CUTID"));
    ReadOnHoldKeys(reads, workingFolder, options.stories);
    options.relay.publishOrder = ReadPublishOrder(reads);
    StoryOptions& stories = options.stories;
    // A count of 0, the default, leaves alias retries off.
    stories.aliasRetryCount = reads.MarkerInt("Alias Retry", "Alias Retry Count", 0);
    const int retrySeconds = reads.MarkerInt("Alias Retry", "Alias Retry Delay In Seconds", 120);
    // The seconds are clamped to the range of one day before conversion, so the product stays
    // inside an int. For example, 120 becomes 120000 ms, 100000 becomes 86400000 ms and -5 becomes
    // 0.
    stories.aliasRetryDelayMs = std::clamp(retrySeconds, 0, 24 * 3600) * 1000;
    files.updateDateTimeForUncDestinations = reads.MarkerBool(kMain, "UpdateDateTimeForUncDestinations", false);
}

}  // namespace pv
