#include "publish/FolderAliasReader.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Wildcard.h"
#include "publish/DatePlaceholders.h"
#include "publish/FolderAliasOptions.h"
#include "publish/ServerDatabase.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/Filename.h"
#include "transport/FtpFile.h"
#include "transport/FtpPath.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

constexpr unsigned kReadShared = platform::File::modeRead | platform::File::shareDenyNone | platform::File::typeText;

constexpr std::string_view kNeitherBefore =
    "Neither Database= nor Output_Filename=\nwere specified in DBFolder.dat for "
    "alias ";
constexpr std::string_view kNeitherAfter =
    "\nOne of them must be specified.\n\nThis usually occurs if someone is using\nTOO OLD a version of Quillmark32 to "
    "make a story submission through\npressvane/fernwick. Verify the version being used by the person who\npushed "
    "this story. Please note, pressvane will continue to retry\nthis story unless you delete the submission file and "
    "it's accompanying dat\nfile (generally found in wire\\pressvane\\in). However, while you will see\nus retry this "
    "story, we will still detect and push other stories that are\nsubmitted in the meantime. Since restarting "
    "pressvane will not likely\nsolve this problem, it is not necessary to do so.\n";

bool EndsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && platform::EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// In a feed the line-break and blank texts are text, not markup.
void EscapeForRss(RouteStoryState& state) {
    for (std::string* text : {&state.eol, &state.nbsp}) {
        ReplaceAll(*text, "<", "&lt;");
        ReplaceAll(*text, ">", "&gt;");
    }
}

// A path written in Windows form gets "\" throughout.  Host paths ("/srv/x")
// and URLs keep the slashes they are written with.
void UseBackslashes(std::string& path) {
    if (path.empty() || path.front() == '/' || IsSlashUrl(path)) return;
    std::replace(path.begin(), path.end(), '/', '\\');
}

// The line of the alias: the first usable line whose alias equals it
// (without regard to case), else the first usable line; empty when the file
// has none.
std::string FindAliasLine(CFileString& file, std::string_view alias) {
    std::optional<std::string> firstUsable;
    std::string line;
    while (file.ReadLine(line)) {
        if (IsFolderAliasComment(line)) continue;
        if (!firstUsable) firstUsable = line;
        const std::optional<std::string_view> lineAlias = FolderAliasOfLine(line);
        if (lineAlias && platform::EqualsIgnoringCase(*lineAlias, alias)) return line;
    }
    return firstUsable.value_or(std::string());
}

std::string FirstUsableLine(CFileString& file) {
    std::string line;
    while (file.ReadLine(line))
        if (!IsFolderAliasComment(line)) return line;
    return std::string();
}

bool FolderPresent(CFTPFile& file, const Location& folder) {
    return file.FolderExists(folder) == platform::Existence::present;
}

}  // namespace

FolderAliasReader::FolderAliasReader(FileAccess& files, Reporter& reporter, TraceLog& trace, WireMessages& fatalErrors,
                                     platform::Clock& clock, Location workingFolder)
    : m_files(files),
      m_reporter(reporter),
      m_trace(trace),
      m_fatalErrors(fatalErrors),
      m_clock(clock),
      m_workingFolder(std::move(workingFolder)) {}

Status FolderAliasReader::ReadFolderDat(const CDirOptions& route, RouteStoryState& routeState, StoryFileRecord& story) {
    ReadContext read{route, routeState, story, Today()};
    PrepareForRead(route, routeState, story);
    std::string line;
    Status status = ReadAliasLine(AliasFileFor(route), story.work.alias, line);
    if (!status.ok()) return status;
    story.work.storagePath = Location();
    story.work.archiveSubfolder.clear();
    status = ApplyOptions(read, line);
    if (status.ok()) {
        if (routeState.rss) EscapeForRss(routeState);
        status = DeriveValues(read);
    }
    SettleDatabase(read);
    if (!status.ok()) return status;
    FillDates(read);
    return Status::OK();
}

// The database as read, parsed once: a connection URI stays text.
void FolderAliasReader::SettleDatabase(ReadContext& read) {
    StoryFileRecord::AliasOptions& options = read.story.options;
    options.ForgetDatabase();
    if (IsServerDatabase(read.database)) options.databaseServer = read.database;
    else if (!read.database.empty()) options.database = Location::Parse(read.database);
    options.databaseFolder = read.databaseFolder.empty() ? Location() : Location::Parse(read.databaseFolder);
}

Location FolderAliasReader::AliasFileFor(const CDirOptions& route) {
    if (!route.relay.m_inDir.Empty()) {
        const Location inInputFolder = route.relay.m_inDir.Subfolder(kFolderName).Join(kFileName);
        CFTPFile probe(m_files);
        if (probe.ExistState(inInputFolder) == platform::Existence::present) return inInputFolder;
    }
    return m_workingFolder.Below(std::string(kFolderName) + "\\" + kFileName);
}

std::tm FolderAliasReader::Today() const {
    std::tm today{};
    platform::Clock::LocalTime(m_clock.NowSeconds(), today);
    return today;
}

void FolderAliasReader::PrepareForRead(const CDirOptions& route, RouteStoryState& state, StoryFileRecord& story) {
    story.ResetOptions();
    story.options.audioFormat = route.audio.m_nAudioFormat;
    story.options.audioBitrate = route.audio.m_nAudioBitrate;
    story.options.audioRatio = route.audio.m_nAudioRatio;
    story.options.wmaProfileFilename = route.audio.m_strWmaProfileName;
    state.ResetForAliasRead();
}

Status FolderAliasReader::DefaultAlias(const CDirOptions& route, std::string& alias) {
    alias.clear();
    std::string line;
    if (Status read = ReadAliasLine(AliasFileFor(route), std::nullopt, line); !read.ok()) return read;
    alias = std::string(FolderAliasOfLine(line).value_or(std::string_view()));
    return Status::OK();
}

// The line of alias, or the first usable line when no alias is given.
Status FolderAliasReader::ReadAliasLine(const Location& file, const std::optional<std::string>& alias,
                                        std::string& line) {
    const std::string failure = "Fatal Error: can't open " + file.Display() + ".";
    CFTPFile reader(m_files);
    if (const Status opened = reader.OpenFile(file, kReadShared); !opened.ok())
        return Status::IoError(failure).WithDetail(opened.message());
    line = alias ? FindAliasLine(reader, *alias) : FirstUsableLine(reader);
    const bool readFailed = reader.ReadFailed();
    reader.Close();  // read only: nothing to lose
    if (readFailed) return Status::IoError(failure).WithDetail("A read of the file failed.");
    return Status::OK();
}

Status FolderAliasReader::ApplyOptions(ReadContext& read, const std::string& line) {
    for (const FolderAliasOption& option : FolderAliasOptions(line)) {
        Next next = Next::readOn;
        if (const Status status = ApplyOption(read, option, next); !status.ok()) return status;
        if (next == Next::stopReading) break;
    }
    return Status::OK();
}

Status FolderAliasReader::ApplyOption(ReadContext& read, const FolderAliasOption& option, Next& next) {
    if (option.key == "database") return SetDatabase(read, option.value, next);
    if (option.key == "template_directory") return SetTemplateFolder(read, option.value);
    FolderAliasTarget target{read.story, read.state, m_reporter};
    if (ApplyFolderAliasOption(option, target)) return Status::OK();
    // Reported as fatal, but the rest of the line still counts.
    m_fatalErrors.PostFatalError(&read.route.relay, read.story.work.slug,
                                 "Invalid option " + OptionTextForDisplay(option.written) +
                                     " in DBFolder.dat for alias " + read.story.work.alias + " will be ignored.");
    return Status::OK();
}

// A path without ".mdb" names a folder: the substitute database in it is
// used, and the rest of the line is not read.  Otherwise the database's
// folder must exist.
// A connection URI names a database on a server; its folder is settled
// with the output file name (TakeStorageTree).
Status FolderAliasReader::SetDatabase(ReadContext& read, const std::string& value, Next& next) {
    read.database = value;
    read.databaseFolder.clear();
    if (IsServerDatabase(value)) return Status::OK();
    if (!EndsWithIgnoringCase(value, ".mdb")) {
        m_reporter.Status(
            "No database name specified for folder alias " + read.story.work.alias + ". We will use Super_Vorel.mdb.",
            true);
        AppendPathSeparator(read.database);
        read.database += kSubstituteDatabase;
        next = Next::stopReading;
        return Status::OK();
    }
    SplitFolderAndName(read.database, &read.databaseFolder);
    if (read.databaseFolder.empty()) return Status::OK();  // a bare name: nothing to test
    const Location folder = Anchored(read.database).Folder();
    CFTPFile probe(m_files);
    if (FolderPresent(probe, folder)) return Status::OK();
    const std::string text = "Database path " + WithoutCredentials(read.databaseFolder) + " does not exist.";
    read.database.clear();
    return Status::NotFound(text).WithDetail(folder.Problem().message());
}

// The date placeholders are filled here already, so that the folder tested
// and made is the one the story uses.
Status FolderAliasReader::SetTemplateFolder(ReadContext& read, const std::string& value) {
    Location& folder = read.story.options.templateFolder;
    folder = Location();
    std::string text = value;
    AppendPathSeparator(text);
    FillDatePlaceholders(text, read.today);
    std::string plain = text, user, password;
    if (const Status taken = TakeCredentials(plain, user, password); !taken.ok()) {
        m_reporter.Status(taken.message(), true);
        return Status::OK();
    }
    UseBackslashes(text);
    const Location place = Anchored(text);
    if (!place.Problem().ok()) {
        m_reporter.Status("Template path " + plain + " for alias " + read.story.work.alias +
                              " can not be used: " + place.Problem().message() + ".",
                          true);
        return Status::OK();
    }
    CFTPFile maker(m_files);
    if (!read.route.relay.m_bMakeSurePathsExist || FolderPresent(maker, place)) {
        folder = place;
        return Status::OK();
    }
    {
        TraceScope scope(m_trace, "CPressvaneDlg::ReadFolderDat - Make template directory");
        maker.mkdir(place);
    }
    if (FolderPresent(maker, place)) {
        folder = place;
        return Status::OK();
    }
    return Status::NotFound("Template path " + plain + " for alias " + read.story.work.alias +
                            " does not exist, and can not be created.");
}

// A database on a server has no folder: the folder of the alias's output
// file name, as written, takes its place as the top of the storage tree
// (its "Files\" folder, index pages and templates).
Status FolderAliasReader::TakeStorageTree(ReadContext& read) {
    std::string plain = read.story.options.outputFilename, user, password;
    TakeCredentials(plain, user, password);
    SplitFolderAndName(plain, &read.databaseFolder);
    if (!read.databaseFolder.empty()) return Status::OK();
    read.database.clear();
    return Status::InvalidArgument("The archive database of alias " + read.story.work.alias +
                                   " is on a database server: Output_Filename= must name a file in the folder of "
                                   "its storage tree.");
}

Status FolderAliasReader::DeriveValues(ReadContext& read) {
    StoryFileRecord::AliasOptions& options = read.story.options;
    if (IsServerDatabase(read.database)) {
        if (Status taken = TakeStorageTree(read); !taken.ok()) return taken;
    }
    if (!read.databaseFolder.empty()) {
        UseBackslashes(read.databaseFolder);
        if (!EndsWithSeparator(read.databaseFolder)) read.databaseFolder += '\\';
    }
    UseBackslashes(options.outputFilename);
    // A malformed credential part leaves no telling where the name ends.
    std::string plain = options.outputFilename, user, password;
    if (const Status taken = TakeCredentials(plain, user, password); !taken.ok())
        return taken.WithDetail("The output_filename of alias " + read.story.work.alias + " cannot be used.");
    DeriveCredentialsAndExtension(options);
    // With a database on a server the output file name only tells where the
    // storage tree is (and the pages' extension): the pages are numbered and
    // indexed as for any archive alias.
    if (IsServerDatabase(read.database)) options.outputFilename.clear();
    MakeTemplateFolderIfMissing(read);
    if (read.database.empty() && options.outputFilename.empty())
        return Status::InvalidArgument(std::string(kNeitherBefore) + read.story.work.alias +
                                       std::string(kNeitherAfter));
    // A fixed output name stands only for a page that is replaced, modified
    // or named after its source; other stories get unique names.
    if (!options.outputFilename.empty() && !options.replaceFile && !options.modifyFile && !options.useOriginalFilename)
        read.state.uniqueFile = true;
    return Status::OK();
}

// Without a userid option, the FTP logon is the one in the output file
// name.  The output extension, when no option set it, is the output file
// name's (".txt" when it has none).
void FolderAliasReader::DeriveCredentialsAndExtension(StoryFileRecord::AliasOptions& options) {
    if (options.userId.empty()) {
        std::string plain = options.outputFilename;
        TakeCredentials(plain, options.userId, options.password);  // both empty without a (well-formed) part
    }
    if (!options.outputExtension.empty()) return;
    const std::string extension = CFilename(WithoutCredentials(options.outputFilename)).GetExt();
    options.outputExtension = extension.empty() ? ".txt" : extension;
}

// The template folder was made when its option was read; this catches one
// that went missing since.  Whether it worked shows when the templates are
// read.
void FolderAliasReader::MakeTemplateFolderIfMissing(ReadContext& read) {
    const StoryFileRecord::AliasOptions& options = read.story.options;
    const Location& place = options.templateFolder;
    if (!read.route.relay.m_bMakeSurePathsExist || place.Empty() || !place.Problem().ok()) return;
    CFTPFile maker(m_files);
    maker.SetCredentials(options.userId, options.password);
    if (FolderPresent(maker, place)) return;
    TraceScope scope(m_trace, "CPressvaneDlg::ReadFolderDat - Make template path");
    maker.mkdir(place);
}

void FolderAliasReader::FillDates(ReadContext& read) {
    FillDatePlaceholders(read.story.options.outputFilename, read.today);
    FillDatePlaceholders(read.state.linkOutputPath, read.today);
}

Location FolderAliasReader::Anchored(const std::string& path) const {
    return Location::Parse(path).Under(m_workingFolder);
}

}  // namespace pv
