/*
 * Reads the numbered routes of section "MoveFiles" (In0, In1, ... and per-route keys with the same
 * number) into CDirOptions objects. Many values are written back in a canonical spelling, so the
 * settings file shows what was understood. ReadRoutes walks the numbers until an In key is missing
 * and hands each route to ReadRoute. ReadRoute calls the helpers for scan mode, outputs,
 * pre-create command and the keys read through m_ini. ConvertOldConfiguration moves an older
 * single-path setup from section "Pressvane" into a new route at the first free number.
 * WriteRouteZeroTemplate puts a full set of route 0 keys in place.
 */
#include "config/RouteReader.h"

#include "config/ProfileFile.h"
#include "platform/Wildcard.h"
#include "transport/FileNames.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

// Section holding every route key.
constexpr const char* kSection = "MoveFiles";
// Default passed for a missing In key, so getting it back means the list has ended.
constexpr const char* kEndOfList = "QM_No_Dir_Specified";
constexpr const char* kNoAddress = "NoAddressSpecifiedInIniFile";
// Written over the keys that ConvertOldConfiguration has moved into a route.
constexpr const char* kDeleteNote = "You may delete this key, it will not be looked at or used.";
constexpr const char* kNewFilesWarning =
    "NEW FILES PATH IS OBSOLETE AND WILL NOT BE USED BY PRESSVANE BUT MAY STILL BE USED BY QM. DO NOT DELETE THIS KEY.";

std::string AsciiLower(std::string text) {
    for (char& c : text) c = platform::AsciiLower(c);
    return text;
}

// Trims spaces, tabs and CRs as TrimBlanks does, returning a copy.
std::string Trimmed(const std::string& text) { return std::string(TrimBlanks(text)); }

// A credential form "PATH|ID|PASSWORD|": "/" goes after the credential part
// when the path part does not already end with a separator.
bool AppendAfterCredentials(std::string& folder) {
    // Only a value ending in "|" is a credential form; anything else is left for
    // AppendPathSeparator. "C:\In|id|pw|" becomes "C:\In|id|pw|/", while "C:\In\|id|pw|" is left
    // as it is.
    if (folder.empty() || folder.back() != '|') return false;
    const std::string pathPart = folder.substr(0, folder.find('|'));
    if (pathPart.empty() || (pathPart.back() != '/' && pathPart.back() != '\\')) folder += '/';
    return true;
}

// word is one accepted spelling, matched ignoring ASCII case; code and canonical are what the
// route gets and what is written back.
struct CommandWord {
    const char* word;
    int code;
    const char* canonical;
};

// Add Unique and Replace Text Only each have two accepted spellings, both written back in the
// spaced form.
constexpr CommandWord kCommandWords[] = {
    {"Add", kCmdAdd, "Add"},
    {"AddUnique", kCmdAddUnique, "Add Unique"},
    {"Add Unique", kCmdAddUnique, "Add Unique"},
    {"Replace", kCmdReplace, "Replace"},
    {"ReplaceTextOnly", kCmdReplaceTextOnly, "Replace Text Only"},
    {"Replace Text Only", kCmdReplaceTextOnly, "Replace Text Only"},
    {"Delete", kCmdDelete, "Delete"},
};

}  // namespace

// Appends the route number to a key name: "In" and 3 give "In3".
std::string RouteKey(const char* name, int n) { return name + std::to_string(n); }

// A folder ending in "|" gets "/" after the credentials when its path part lacks a separator; any
// other folder goes to AppendPathSeparator.
std::string NormaliseInputFolder(std::string folder) {
    if (!AppendAfterCredentials(folder)) AppendPathSeparator(folder);
    return folder;
}

std::string NormaliseOutputFolder(std::string folder) {
    if (!AppendAfterCredentials(folder)) AppendPathSeparator(folder);
    return folder;
}

// Splits at commas, trims each entry and drops empty ones: " a, ,b," gives "a" and "b", and an
// empty text gives no entries. The loop also runs when start equals the size, so the text after
// the last comma is looked at once, even when empty.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        std::string entry = Trimmed(text.substr(start, end - start));
        if (!entry.empty()) entries.push_back(std::move(entry));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return entries;
}

int RouteReader::FirstFreeRouteNumber() {
    // Missing and blank In keys both count as free, so with In0 and In2 set and In1 blank the
    // result is 1.
    for (int n = 0;; ++n)
        if (Trimmed(m_reads.Peek(kSection, RouteKey("In", n), "")).empty()) return n;
}

void RouteReader::ConvertOldConfiguration() {
    // Read before the warning below is written, so only a file that lacked the marker key is
    // converted; later runs find the key and stop after rewriting the warning.
    const std::string marker = m_reads.Peek("Pressvane", "DO NOT USE NEW FILES PATH", "No Key Present");
    m_reads.Write("Pressvane", "DO NOT USE NEW FILES PATH", kNewFilesWarning);
    if (marker != "No Key Present") return;
    const std::string oldPath = m_reads.MarkerString("Pressvane", "New Files Path", "", false);
    if (oldPath.empty()) return;

    // The first free In number, so existing routes keep their numbers.
    const int n = FirstFreeRouteNumber();
    // old reads the former key in "Pressvane"; put writes the route key with number n in
    // "MoveFiles".
    auto old = [&](const char* key, const char* fallback) { return m_reads.Peek("Pressvane", key, fallback); };
    auto put = [&](const char* key, const std::string& value) { m_reads.Write(kSection, RouteKey(key, n), value); };
    put("In", oldPath);
    put("Out", "");
    // Written only when batch execution is allowed, since ReadRoute ignores the key otherwise.
    if (m_execute) put("ExecuteBatsAfterMove", "No");
    put("ProcessDatFiles", "Yes");
    put("ProcessTxtFiles", "No");
    put("PostFatalErrorsToPINWELL", old("PostFatalErrorsToPINWELL", "On"));
    put("PostFatalErrorsToMAILCHUTE", old("PostFatalErrorsToMAILCHUTE", "No"));
    put("MAILCHUTEAddress", old("MAILCHUTEAddress", kNoAddress));
    put("UniqueFile", "No");
    // Joined with "," (the list separator of "Aliases%d"), so the descriptor
    // alias stays one entry of its own.
    const std::string oldAliases = old("AliasesIn", "");
    // An "AliasesIn" of "A,B" gives "QMUseDBFolderAlias,A,B".
    put("Aliases", oldAliases.empty() ? "QMUseDBFolderAlias" : "QMUseDBFolderAlias," + oldAliases);
    put("SummaryOffset", old("SummaryOffsetIn", "150"));
    put("SummaryLength", old("SummaryLengthIn", "150"));
    // Each LinkExtsForLine1..3 key without a route number is read from "MoveFiles" (or these
    // defaults) and copied to LinkExtsForLineK_n. The "Pressvane" key of the same name gets the
    // delete note.
    const char* linkDefaults[] = {"jpg,bmp", "wav,wma,mp2,mp3", "wmv"};
    for (int line = 1; line <= 3; ++line) {
        const std::string key = "LinkExtsForLine" + std::to_string(line);
        m_reads.Write(kSection, key + "_" + std::to_string(n), m_reads.Peek(kSection, key, linkDefaults[line - 1]));
        m_reads.Write("Pressvane", key, kDeleteNote);
    }
    // Each former key now held by the route gets the delete note in place of its value.
    for (const char* key : {"New Files Path", "PostFatalErrorsToPINWELL", "PostFatalErrorsToMAILCHUTE",
                            "MAILCHUTEAddress", "AliasesIn", "SummaryOffsetIn", "SummaryLengthIn"})
        m_reads.Write("Pressvane", key, kDeleteNote);
}

void RouteReader::WriteRouteZeroTemplate() {
    // Route 0 key names carry the number already; the link-extension keys use "_0".
    const struct {
        const char* key;
        std::string value;
    } keys[] = {
        {"In0", JoinPath(m_workingFolder, "Pressvane\\In\\")},
        {"Out0", ""},
        {"ExecuteBatsAfterMove0", "No"},
        {"ProcessDatFiles0", "Yes"},
        {"ProcessTxtFiles0", "No"},
        {"Aliases0", ""},
        {"SummaryLineOffset0", "0"},
        {"SummaryOffset0", "0"},
        {"SummaryLength0", "150"},
        {"SummaryMinAdditionalSentenceLength0", "40"},
        {"SummaryMaxAdditionalSentenceLength0", "40"},
        {"LinkExtsForLine1_0", "jpg,bmp"},
        {"LinkExtsForLine2_0", "wav,wma,mp2,mp3"},
        {"LinkExtsForLine3_0", "wmv"},
        {"PostFatalErrorsToPINWELL0", "Yes"},
        {"PostFatalErrorsToMAILCHUTE0", "Yes"},
        {"MAILCHUTEAddress0", kNoAddress},
        {"UniqueFile0", "No"},
        {"MakeSurePathsExist0", "Yes"},
        {"LockOutputFolders0", "Yes"},
        {"PrefixCharCount0", "0"},
        {"MinFileSize0", "100"},
        {"AudioFormat0", "1"},
        {"AudioBitrate0", "0"},
        {"AudioRatio0", "1"},
        {"WMAProfileName0", ""},
    };
    for (const auto& k : keys) {
        // Skipped when batch execution is not allowed, matching ReadRoute, which then forces the
        // flag off.
        if (!m_execute && std::string(k.key) == "ExecuteBatsAfterMove0") continue;
        m_reads.String(kSection, k.key, k.value);
    }
    const std::string& file = m_reads.File();
    // These keys go through m_ini with the path from m_reads.File() rather than through m_reads.
    for (const char* key : {"Send Receipt Via Pinwell0", "LockSampleOnDecode0"}) m_ini.ReadBool(kSection, key, false, file);
    m_ini.ReadInt(kSection, "LockSampleRate0", 22050, file);
    for (const char* key : {"Abort-Failed-In-Out-Files0", "Delete-Failed-In-Out-Files0", "ID3-Tag-Mp3-Files0",
                            "Use-Tmp-Filename-During-Copy0", "Dont Recompress MP3 Files0",
                            "Change Spaces To Underscores In Filenames0",
                            "Disable Dest Size Checking For FTP Files0"})
        m_ini.ReadBool(kSection, key, false, file);
}

RouteList RouteReader::ReadRoutes() {
    RouteList routes;
    // A missing In key ends the list, while a blank one skips only that number. In0 set, In1
    // blank, In2 set and In3 missing give routes 0 and 2, numbered as in the file.
    for (int n = 0;; ++n) {
        // The end-of-list marker is only a default: it is never written back.
        const std::string in = Trimmed(m_reads.Peek(kSection, RouteKey("In", n), kEndOfList));
        if (in == kEndOfList) break;
        if (in.empty()) continue;
        auto route = std::make_unique<CDirOptions>();
        route->m_nRouteNumber = n;
        route->relay.m_inDir = Location::Parse(NormaliseInputFolder(in));
        // The normalised folder, in its parsed form's written spelling, replaces what the file
        // held.
        m_reads.Write(kSection, RouteKey("In", n), route->relay.m_inDir.Written());
        ReadRoute(n, *route);
        routes.push_back(std::move(route));
    }
    return routes;
}

void RouteReader::ReadRoute(int n, CDirOptions& route) {
    // negative and integer build the numbered key name and pass the default along.
    auto negative = [&](const char* key, const char* fallback) {
        return m_reads.NegativeBool(kSection, RouteKey(key, n), fallback);
    };
    auto integer = [&](const char* key, int fallback) { return m_reads.Integer(kSection, RouteKey(key, n), fallback); };

    ReadScanTwice(n, route);
    ReadOutputs(n, route);
    // Off whenever m_execute is false, whatever the file says.
    route.relay.m_bExecuteBatsAfterMove = m_execute && negative("ExecuteBatsAfterMove", "No");
    route.relay.m_bPostFatalErrorsToPinwell = negative("PostFatalErrorsToPINWELL", "No");
    route.relay.m_bPostFatalErrorsToMailchute = negative("PostFatalErrorsToMAILCHUTE", "No");
    route.relay.m_strMailchuteAddress = Trimmed(m_reads.Peek(kSection, RouteKey("MAILCHUTEAddress", n), kNoAddress));
    // The trimmed address, or the no-address marker, is written back.
    m_reads.Write(kSection, RouteKey("MAILCHUTEAddress", n), route.relay.m_strMailchuteAddress);
    route.relay.m_bUniqueFile = negative("UniqueFile", "No");
    route.relay.m_bDontPrependNumber = negative("Dont_Prepend_Number_To_Unique_Filename", "No");
    route.story.m_bProcessDatFiles = negative("ProcessDatFiles", "No");
    route.story.m_bProcessTxtFiles = negative("ProcessTxtFiles", "No");
    route.story.m_bPrecreateTxtFiles = negative("PrecreateTxtFiles", "No");
    ReadPrecreateCommand(n, route);
    // Trimmed and written back before being split into the alias list.
    const std::string aliases = Trimmed(m_reads.Peek(kSection, RouteKey("Aliases", n), ""));
    m_reads.Write(kSection, RouteKey("Aliases", n), aliases);
    route.story.m_strAliases = SplitList(aliases);
    route.story.m_nSummaryLineOffset = integer("SummaryLineOffset", 0);
    route.story.m_nSummaryOffset = integer("SummaryOffset", 0);
    route.story.m_nSummaryLength = integer("SummaryLength", 150);
    route.story.m_nSummaryMinAdditionalSentenceLength = integer("SummaryMinAdditionalSentenceLength", 40);
    route.story.m_nSummaryMaxAdditionalSentenceLength = integer("SummaryMaxAdditionalSentenceLength", 40);
    const char* linkDefaults[] = {"jpg,bmp", "wav,wma,mp2,mp3", "wmv"};
    for (int line = 0; line < 3; ++line) {
        const std::string key = "LinkExtsForLine" + std::to_string(line + 1) + "_" + std::to_string(n);
        // Lowered before splitting, so "JPG, Bmp" gives "jpg" and "bmp".
        route.story.m_strLinkExts[line] = SplitList(AsciiLower(m_reads.String(kSection, key, linkDefaults[line])));
    }
    // Defaults to "Yes", unlike the other flags here.
    route.relay.m_bDontFailIfFirstOutputSucceeds = negative("DontFailMoveIfFirstOutputSucceeds", "Yes");
    route.relay.m_bMakeSurePathsExist = negative("MakeSurePathsExist", "No");
    route.relay.m_bLockOutputFolders = negative("LockOutputFolders", "No");
    route.relay.m_nPrefixCharCount = integer("PrefixCharCount", 0);
    integer("MinFileSize", 100);
    route.audio.m_nAudioFormat = integer("AudioFormat", 1);
    route.audio.m_nAudioBitrate = integer("AudioBitrate", 0);
    route.audio.m_nAudioRatio = integer("AudioRatio", 1);
    route.audio.m_strWmaProfileName = m_reads.String(kSection, RouteKey("WMAProfileName", n), "");
    ReadCachedKeys(n, route);
}

void RouteReader::ReadScanTwice(int n, CDirOptions& route) {
    // Compared trimmed and lowered. "ftponly" selects FTP-only, and "no", "false" and "off" select
    // never. Anything else, misspellings included, selects always. The mode is written back as
    // "FTPOnly", "No" or "Yes", so "  OFF " becomes "No".
    const std::string value = AsciiLower(Trimmed(m_reads.Peek(kSection, RouteKey("ScanTwice", n), "Yes")));
    const char* written = "Yes";
    route.relay.m_eScanTwice = ScanTwiceMode::always;
    if (value == "ftponly") {
        route.relay.m_eScanTwice = ScanTwiceMode::ftpOnly;
        written = "FTPOnly";
    } else if (value == "no" || value == "false" || value == "off") {
        route.relay.m_eScanTwice = ScanTwiceMode::never;
        written = "No";
    }
    m_reads.Write(kSection, RouteKey("ScanTwice", n), written);
}

void RouteReader::ReadOutputs(int n, CDirOptions& route) {
    // An empty or missing Out key gives a route with no destinations; each comma entry is
    // normalised like an input folder before parsing.
    const std::string value = m_reads.String(kSection, RouteKey("Out", n), "");
    for (const std::string& entry : SplitList(value)) route.relay.m_destDirs.push_back(Location::Parse(NormaliseOutputFolder(entry)));
}

void RouteReader::ReadPrecreateCommand(int n, CDirOptions& route) {
    // The default "No" matches no command word, so a missing key gives Add. "add unique" matches
    // case-insensitively and is written back as "Add Unique". An unknown word also falls back to
    // Add and the key is overwritten with "Add".
    const std::string value = Trimmed(m_reads.Peek(kSection, RouteKey("PrecreateTxtFileCommand", n), "No"));
    route.story.m_nPrecreateCommand = kCmdAdd;
    route.story.m_strPrecreateCommand = "Add";
    for (const CommandWord& word : kCommandWords) {
        if (NamesEqual(value, word.word)) {
            route.story.m_nPrecreateCommand = word.code;
            route.story.m_strPrecreateCommand = word.canonical;
            break;
        }
    }
    m_reads.Write(kSection, RouteKey("PrecreateTxtFileCommand", n), route.story.m_strPrecreateCommand);
}

void RouteReader::ReadCachedKeys(int n, CDirOptions& route) {
    // Read through m_ini with the file path instead of m_reads; each flag defaults to false and
    // LockSampleRate to 22050.
    const std::string& file = m_reads.File();
    auto cached = [&](const char* key) { return m_ini.ReadBool(kSection, RouteKey(key, n), false, file); };
    route.relay.m_bSendReceiptViaPinwell = cached("SendReceiptViaPinwell");
    route.audio.m_bLockSampleOnDecode = cached("LockSampleOnDecode");
    route.audio.m_nLockedSampleRate = m_ini.ReadInt(kSection, RouteKey("LockSampleRate", n), 22050, file);
    route.relay.m_bAbortFailedFiles = cached("Abort-Failed-In-Out-Files");
    route.relay.m_bDeleteFailedFiles = cached("Delete-Failed-In-Out-Files");
    route.audio.m_bId3TagMp3Files = cached("ID3-Tag-Mp3-Files");
    route.relay.m_bUseTmpFilenameDuringCopy = cached("Use-Tmp-Filename-During-Copy");
    route.audio.m_bDontRecompressMP3Files = cached("Dont Recompress MP3 Files");
    route.relay.m_bSpacesToUnderscores = cached("Change Spaces To Underscores In Filenames");
    route.relay.m_bNoSizeCheckForFtp = cached("Disable Dest Size Checking For FTP Files");
}

}  // namespace pv
