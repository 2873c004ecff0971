/*
 * Reads the global keys of the settings file in three groups and returns each as a struct: the
 * window's settings, the settings reader's group (with the route list read at its place among
 * them), and the group read afterwards. Keys go through SettingsReader helpers, or for a few
 * straight through CIni with the settings file's path. Helpers that interpret a text value
 * (publish order, mail TLS, FTP TLS, copy extensions) write back the form they understood.
 * Out-of-range or missing values are reported through the Reporter as status lines and the read
 * goes on. This holds even for an unreadable copy path list, whose message is marked as a fatal
 * error.
 */
#include "config/GlobalSettings.h"

#include <algorithm>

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
// Bounds of "Delay After Logon In Seconds"; the correction messages in CheckedDelayAfterLogon
// spell out 3 and 60 as text, so they must change together with these.
constexpr int kMinDelayAfterLogon = 3;
constexpr int kMaxDelayAfterLogon = 60;

// Out-of-range values are corrected and reported (nobody is there to click a
// message box away).
int CheckedDelayAfterLogon(CIni& ini, const std::string& file, Reporter& reporter) {
    // The lower bound is the default, and with CIni's default write-back a missing key is added as
    // 3. ReadInt keeps only leading digits, so a value such as "abc" reads as 0 and is then raised
    // to 3.
    int delay = ini.ReadInt("Debug", "Delay After Logon In Seconds", kMinDelayAfterLogon, file);
    // A correction is shown as a status line, traced and written back so the file holds the value
    // in use: 0 becomes 3 and 90 becomes 60. A value already within 3..60 is returned unchanged
    // and nothing is written.
    auto correct = [&](int value, const char* text) {
        reporter.Status(text, true);
        reporter.Trace(text);
        ini.WriteInt("Debug", "Delay After Logon In Seconds", value, file);
        return value;
    };
    if (delay < kMinDelayAfterLogon)
        delay = correct(kMinDelayAfterLogon,
                        "Delay After Logon In Seconds minimum value is 3 so it has been changed to 3.");
    // Checked after the lower bound; a value just raised to 3 can never trip this test.
    if (delay > kMaxDelayAfterLogon)
        delay = correct(kMaxDelayAfterLogon,
                        "Delay After Logon In Seconds maximum value is 60 so it has been changed to 60.");
    return delay;
}

PublishOrder ReadPublishOrder(SettingsReader& reads) {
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
    // Anything other than Oldest or Newest, in any case, means listing order. The key is rewritten
    // only when its text differs from the understood form: "oldest" becomes "Oldest" and "Random"
    // becomes "OS", while "Newest" is left as it is.
    if (canonical != value) reads.Write(kMain, "PublishOrder", canonical);
    return order;
}

}  // namespace

WindowSettings ReadWindowSettings(SettingsReader& reads) {
    WindowSettings s;
    s.minimizeToSystemTray = reads.PositiveBool(kMain, "Minimize To System Tray", "Yes");
    s.linesToIgnoreOnTopOfStory = reads.Integer(kMain, "LinesToIgnoreOnTopOfStory", 0);
    s.replaceSpacesWithDashes = reads.PositiveBool(kMain, "Replace Spaces With In Dashes Output Names", "Yes");
    s.heartbeatEnabled = reads.PositiveBool("HeartBeat", "Enable", "No");
    // The struct's own default path is the default here, so the field and the key share one
    // default.
    s.heartbeatFilename = reads.String("HeartBeat", "Filename", s.heartbeatFilename);
    s.heartbeatMaxFileSizeInBytes = reads.Integer("HeartBeat", "MaxFileSizeInBytes", 5000);
    s.kickOffDelaySeconds = reads.Integer("KickOff", "Delay-In-Seconds", 0);
    s.kickOffTimeoutSeconds = reads.Integer("KickOff", "Timeout-In-Seconds", 30);
    s.kickOffFatalErrorTimeoutMinutes = reads.Integer("KickOff", "Fatal-Error-Timeout-In-Minutes", 30);
    // The library is read only when both the delay and the timeout are non-zero; otherwise
    // kickOffLibrary stays empty.
    if (s.kickOffDelaySeconds != 0 && s.kickOffTimeoutSeconds != 0)
        s.kickOffLibrary = reads.String("KickOff", "Library", "libkeepwell.so");
    return s;
}

namespace {

std::vector<std::string> ReadCopyExtensions(SettingsReader& reads) {
    // Peeked, lower-cased byte by byte and written back, so the file and the returned list agree:
    // "WAV,Mp3" is stored and returned as "wav,mp3".
    std::string value = reads.Peek(kMain, "CopyExtensions", "WAV,MP2,MP3,JPG,BMP,WMA,WMV");
    for (char& c : value) c = platform::AsciiLower(c);
    reads.Write(kMain, "CopyExtensions", value);
    return SplitList(value);
}

// Obsolete: a value left there is replaced by a note; a missing key stays missing.
void RetireNoCopyExtensions(SettingsReader& reads) {
    constexpr const char* kNote = "This key is no longer used and may be deleted.";
    // Only a non-empty value is replaced. Afterwards the key holds the note, which is non-empty,
    // so each later start writes the same note again.
    if (!reads.Peek(kMain, "NoCopyExtensions", "").empty()) reads.Write(kMain, "NoCopyExtensions", kNote);
}

void WarnAboutRoutesWithoutOutputs(const RouteList& routes, Reporter& reporter) {
    for (const auto& route : routes) {
        const bool publishes = route->m_bProcessDatFiles || route->m_bProcessTxtFiles || route->m_bPrecreateTxtFiles;
        if (publishes || !route->m_destDirs.empty()) continue;
        reporter.Status("The route for " + FolderForDisplay(route->m_inDir.Written()) +
                            " has no output folder; files arriving there are left in place.",
                        true);
    }
}

void ReadRouteKeys(SettingsReader& reads, CIni& ini, const std::string& workingFolder, bool execute,
                   RouteList& routes) {
    // The three calls work on one reader in this order. The returned list replaces whatever routes
    // held before.
    RouteReader reader(reads, ini, workingFolder, execute);
    reader.ConvertOldConfiguration();
    reader.WriteRouteZeroTemplate();
    routes = reader.ReadRoutes();
}

}  // namespace

bool ReadCopyPaths(const std::string& workingFolder, std::vector<std::string>& paths, std::string* listFile) {
    // The list always begins with the working folder's Pressvane\In entry, even when the list file
    // fails. Any earlier contents of paths are dropped.
    paths.assign(1, JoinPath(workingFolder, "Pressvane\\In"));
    const std::string file = JoinPath(workingFolder, "system\\CusDir32.dat");
    // Set before the open so that a caller can name the file in its message when the open fails.
    if (listFile) *listFile = file;
    CFileString list;
    if (!list.Open(file, platform::File::modeRead)) return false;
    for (std::string line; list.ReadLine(line);) {
        if (TrimBlanks(line).empty()) continue;
        const size_t semicolon = line.find(';');
        // The folder is the text after the first semicolon; a line without one is taken whole.
        // "News;D:\Feeds" gives "D:\Feeds" plus a separator, and "a;b;c" gives "b;c".
        std::string path = semicolon == std::string::npos ? line : line.substr(semicolon + 1);
        AppendPathSeparator(path);
        paths.push_back(std::move(path));
    }
    // A list that could not be read to its end (a folder in its place, a
    // failing disk) counts as one that could not be opened.
    const bool readWhole = !list.ReadFailed();
    list.Close();
    if (!readWhole) paths.resize(1);
    return readWhole;
}

namespace {

// The list is optional: most installations have none, and its absence is
// said plainly.  A list that is there but cannot be read is a fatal error.
void ReadCopyPathList(const std::string& workingFolder, ReaderSettings& s, Reporter& reporter) {
    std::string listFile;
    // On success nothing is reported. On failure copyPaths still holds its first entry, which the
    // message for a missing file names.
    if (ReadCopyPaths(workingFolder, s.copyPaths, &listFile)) return;
    // Any existence result other than absent, such as a folder in the file's place, gets the fatal
    // message. Either way it is only a status line, and reading the settings goes on.
    if (platform::Exists(listFile) == platform::Existence::absent)
        reporter.Status("No copy path list " + listFile +
                            " (optional). Each of its lines (Name;Folder) names a further folder whose files linked "
                            "from a story are copied with it; without it, only those under " + s.copyPaths.front() +
                            " are.",
                        true);
    else
        reporter.Status("\nFATAL ERROR!!!\nWe can't open the cusdir32.dat file at " + listFile + "\n", true);
}

}  // namespace

ReaderSettings ReadReaderSettings(SettingsReader& reads, CIni& ini, Reporter& reporter,
                                  const std::string& workingFolder, bool execute, RouteList& routes) {
    const std::string& file = reads.File();
    ReaderSettings s;
    // The trace keys go straight through CIni with the settings file's path; with the default
    // write-back, a missing one is added with its default.
    s.traceLogFilename = ini.ReadString(kMain, "TraceLogFilename", "", file);
    s.traceLogFtpFile = ini.ReadBool(kMain, "TraceLogFtpFile", false, file);
    s.traceLogFtpClient = ini.ReadBool(kMain, "TraceLogFtpClient", false, file);
    s.minimizeToSystemTray = reads.PositiveBool(kMain, "Minimize To System Tray", "Yes");
    s.delaySeconds = reads.Integer(kMain, "Delay", 5, 1);
    s.displayLines = reads.Integer(kMain, "Display Lines", 20, 0, 100);
    s.lockRetryDelaySeconds = reads.Integer(kMain, "Lock Retry Delay Seconds", 5);
    s.lockMaxTimeOutMinutes = reads.Integer(kMain, "Lock Max Time Out Minutes", 240);
    s.lockMaxInUseAgeMinutes = reads.Integer(kMain, "Lock Max InUse Age Minutes", 60);
    s.throttlingPercentage = reads.Integer(kMain, "Throttling Percentage", 50, 1);
    s.statusLog = reads.PositiveBool(kMain, "Log", "Off");
    s.backupOutputFiles = reads.PositiveBool(kMain, "BackupOutputFiles", "Yes");
    reporter.Trace(std::string("BackupOutputFiles ini key = ") + (s.backupOutputFiles ? "Yes" : "No"));
    s.useUnicodeConversions = reads.PositiveBool(kMain, "Use-Unicode-Conversions", "No", true);
    s.logFtpLogons = ini.ReadBool("Debug", "Log FTP logons", false, file);
    // Read only so that this explanatory key is written into the file with the range text; the
    // value returned is discarded.
    ini.ReadString("Debug", "Delay After Logon In Seconds Range", "The range of the Delay After Logon is 3 - 60",
                   file);
    s.delayAfterLogonSeconds = CheckedDelayAfterLogon(ini, file, reporter);
    s.transferAllLinks = reads.PositiveBool(kMain, "Transfer All Links", "No", true);
    // forceWriteBack is false, so a missing password key is not added to the file and the empty
    // default is returned.
    s.archiveDatabasePassword = ini.ReadString(kMain, "Archive Database Password", "", file, false);
    // The route list is read at this point among the global keys. The warning about routes without
    // outputs then runs over the list just read.
    ReadRouteKeys(reads, ini, workingFolder, execute, routes);
    WarnAboutRoutesWithoutOutputs(routes, reporter);
    s.copyExtensions = ReadCopyExtensions(reads);
    RetireNoCopyExtensions(reads);
    s.defaultPlayPath = reads.String(kMain, "DefaultPlayPath", s.defaultPlayPath);
    s.compressionBatchFilePath =
        reads.String(kMain, "CompressionBatchFilePath", JoinPath(workingFolder, "Pressvane\\BatFiles\\"));
    s.compressionTimeLimitSeconds = reads.Integer(kMain, "Compression Time Limit Seconds", 600, 1);
    ReadCopyPathList(workingFolder, s, reporter);
    return s;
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
    // Written back on every read, even when unchanged: "off" becomes "Off" and "bogus" becomes
    // "Verify".
    reads.Write(kMailSection, kMailTlsKey, canonical);
    return tls;
}

// Section "Postiex": the mail server and who gets which mail.  Placeholders
// keep mail unusable until the operator fills them in.
void ReadMailSettings(SettingsReader& reads, LaterSettings& s) {
    constexpr const char* kMail = kMailSection;
    s.smtpServer = reads.String(kMail, "SMTP Server", "smtp.example.invalid");
    s.smtpUser = reads.String(kMail, "User ID", "MyUserID");
    s.smtpPassword = reads.String(kMail, "Password", "password-not-set");
    s.emailFrom = reads.String(kMail, "Email From", "pressvane@example.invalid");
    s.smtpTls = ReadMailTls(reads);
    s.sendStartupEmail = reads.PositiveBool(kMail, "Send Startup Via Postie", "No");
    s.startupEmailTo = reads.String(kMail, "Startup Email To", kPlaceholderAddress);
    s.sendRestoralAttempts = reads.PositiveBool(kMail, "Send Restoral Attempts Via Postie", "No");
    s.restoralAttemptsEmailTo = reads.MarkerString(kMail, "Restoral Attempts Email To", kPlaceholderAddress);
    s.sendRestoralFailures = reads.PositiveBool(kMail, "Send Restoral Failures Via Postie", "No");
    s.restoralFailuresEmailTo = reads.String(kMail, "Restoral Failures Email To", kPlaceholderAddress);
}

// "Verify" or "NoVerify" (case ignored); anything else is taken as "Verify",
// the safe choice.  Written back as understood.
bool ReadFtpTlsVerify(SettingsReader& reads) {
    // Any value other than NoVerify, case ignored, keeps verification on. "noverify" returns false
    // and is written back as the NoVerify constant.
    const bool verify = !NamesEqual(reads.Peek(kFtpSection, kFtpTlsKey, kFtpTlsVerify), kFtpTlsNoVerify);
    reads.Write(kFtpSection, kFtpTlsKey, verify ? kFtpTlsVerify : kFtpTlsNoVerify);
    return verify;
}

}  // namespace

LaterSettings ReadLaterSettings(SettingsReader& reads, const std::string& workingFolder) {
    LaterSettings s;
    ReadMailSettings(reads, s);
    s.secondsDelayBetweenFtpCommands = reads.Integer(kFtpSection, "Seconds Delay Between FTP Commands", 1);
    s.ftpTlsVerify = ReadFtpTlsVerify(reads);
    s.debugEmailEnable = reads.MarkerBool("Debug", "Debug Email Enable", false);
    s.debugEmailTo = reads.MarkerString("Debug", "Debug Email To", kPlaceholderAddress);
    s.saveEntireCartDataToTag = reads.MarkerBool("Cart chunk", "SaveEntireCartDataToTag-vers6-and-higher", false);
    s.convertCartToChunk = reads.MarkerBool("Cart chunk", "convert-cart-to-chunk", false);
    s.targetNameFromCart = reads.MarkerString("Cart chunk", "TargetName-from-CART", "CUTID");
    s.putRetriesOnHold = reads.MarkerBool("ONHOLD", "Put-Retries-On-Hold", true);
    s.warnViaPinwell = reads.MarkerBool("ONHOLD", "Warn-via-PINWELL", true);
    s.pinwellPath = reads.MarkerString("ONHOLD", "PINWELL-path", JoinPath(workingFolder, "pinwell\\"));
    s.warnViaEmail = reads.MarkerBool("ONHOLD", "Warn-Via-Email", false);
    s.onHoldEmailTo = reads.MarkerString("ONHOLD", "OnHoldEmailTo", kPlaceholderAddress);
    s.emailDelays = reads.MarkerBool("ONHOLD", "Email-Delays", false);
    s.delayTimeoutMinutes = reads.MarkerBool("ONHOLD", "DelayTimeout", true) ? 1 : 0;
    s.delayEmailTo = reads.MarkerString("ONHOLD", "DelayEmailTo", kPlaceholderAddress);
    s.publishOrder = ReadPublishOrder(reads);
    s.aliasRetryCount = reads.MarkerInt("Alias Retry", "Alias Retry Count", 0);
    const int retrySeconds = reads.MarkerInt("Alias Retry", "Alias Retry Delay In Seconds", 120);
    // Clamped to 0..86400 seconds before the multiply, so the milliseconds stay within int. 120
    // gives 120000, -5 gives 0, and 100000 gives 86400000.
    s.aliasRetryDelayMs = std::clamp(retrySeconds, 0, 24 * 3600) * 1000;
    s.updateDateTimeForUncDestinations = reads.MarkerBool(kMain, "UpdateDateTimeForUncDestinations", false);
    return s;
}

}  // namespace pv
