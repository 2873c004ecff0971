#include "publish/StoryPublisher.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "config/StoryCommand.h"
#include "platform/Guid.h"
#include "publish/LinkedFilePurge.h"
#include "publish/OutputSwap.h"
#include "publish/PageOutput.h"
#include "publish/StoryReferences.h"
#include "transport/FileNames.h"

namespace pv {

namespace {

constexpr std::string_view kWorkSuffix = ".tmp";
// The work file while it is being written: the work file's name, a tag of
// this writer's own and ".part", so that two writers never write into one
// file, whatever locks they hold.
constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kPartTagDigits = 12;
// A file name holds at most 255 bytes; a page's name leaves room for the
// suffixes of its work files.
constexpr size_t kMaxPageName = 255 - kWorkSuffix.size() - 1 - kPartTagDigits - kPartSuffix.size();

// The source name without its last four characters (its extension and dot);
// a shorter name loses all of it.
std::string WithoutExtension(const std::string& name) {
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

// A name made from story data: a single file name, never a path, never a
// bare extension (an empty slug or a short source name leaves "z"), and
// short enough for the file system (cut before its extension).
std::string SafeFileName(std::string base, const std::string& extension) {
    MakeValidFilename(base, false);
    std::string name = base + extension;
    MakeValidFilename(name, false);
    return FitFileName(name, kMaxPageName);
}

// "<work file name>.<12 hex digits>.part".
std::string PartName(const Location& work) {
    return work.Name() + "." + platform::NewRandomHex(kPartTagDigits) + std::string(kPartSuffix);
}

// The folder a folder is in ("a/b/c/" gives "a/b/"), with its credentials;
// empty at the top.
Location EnclosingFolder(const Location& folder) {
    std::string path = folder.Display();
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    path.erase(cut + 1);
    if (folder.HasCredentials()) path += "|" + folder.User() + "|" + folder.Password() + "|";
    return Location::Parse(path);
}

std::string NumberText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    return text;
}

}  // namespace

StoryPublisher::StoryPublisher(const PublisherContext& context, const StoryOptions& options,
                               PublishComponents components)
    : m_context(context), m_options(options), m_components(components) {}

RouteStoryState& StoryPublisher::StateOf(const CDirOptions& route) {
    auto found = m_routeStates.find(&route);
    if (found == m_routeStates.end()) found = m_routeStates.emplace(&route, RouteStoryState::From(route)).first;
    return found->second;
}

void StoryPublisher::AfterPublication(const CDirOptions& route) { StateOf(route).PublicationSucceeded(); }

bool StoryPublisher::PublishStory(StorySubmission& submission) {
    const std::time_t started = m_context.clock.NowSeconds();
    StoryFileRecord& story = submission.story;
    m_context.reporter.Report(StoryStarted{submission.storyText.Name(), story.work.alias, story.work.slug});
    StoryReports reports(m_context.fatalErrors, m_context.reporter, submission.route, story.work.slug);
    CFTPFile output(m_context.files);
    MacroValues values;
    Publication publication{submission, StateOf(submission.route), reports, output, values, {}};
    publication.started = started;
    StoryReferences references(
        m_context.files,
        {m_options.copyExtensions, m_options.copyPaths, m_options.transferAllLinks, m_context.workingFolder},
        submission.route, story, reports,
        [this, &publication](const Location& source, bool& created) {
            return m_components.attachments.TransferAttachedFile(publication, source, &created);
        });
    publication.references = &references;
    values.linkLines = &references;
    values.audio = &references.AttachmentHeader();
    values.prependedAudio = &publication.prependedAudio;
    values.storyPages = &submission.pages;
    values.files = m_context.files.Host();
    values.page = &publication.paths.output;
    Progress progress;
    const bool published = Publish(publication, progress).ok();
    if (!published) m_components.links.PublicationFailed(publication);
    Finish(publication, progress, published);
    if (published && !publication.paths.output.Empty())
        submission.pages.Note(story.work.alias, publication.paths.output);
    return published;
}

Status StoryPublisher::Publish(Publication& publication, Progress& progress) {
    StoryFileRecord& story = publication.Story();
    story.ResetOptions();
    if (Status read = m_components.archive.ReadAlias(publication); !read.ok()) return publication.reports.Refused(read);
    if (Status prepared = m_components.archive.PrepareArchive(publication); !prepared.ok())
        return Failed(publication, prepared);
    if (Status storage = PrepareStorage(publication); !storage.ok()) return Failed(publication, storage);

    if (story.options.replaceFile || story.options.modifyFile) publication.routeState.uniqueFile = false;
    publication.uniqueNaming = publication.routeState.uniqueFile;
    // A Delete never publishes a page: a story with a page of its own is
    // withdrawn (no number is drawn for it).
    if (m_components.withdrawal && StoryWithdrawal::Withdraws(publication)) {
        const WithdrawalOutcome withdrawn = m_components.withdrawal->Withdraw(publication);
        if (!withdrawn.failure.ok() && !withdrawn.said) publication.reports.Fatal(withdrawn.failure);
        if (!withdrawn.locked.Empty()) m_context.lock.UnLockDir(publication.output, withdrawn.locked);
        return withdrawn.failure;
    }
    std::string name;
    if (Status named = NameOutput(publication, name); !named.ok()) return Failed(publication, named);
    publication.values.outputFilename = name;
    if (publication.uniqueNaming) {
        publication.values.uniqueFilePath = publication.paths.storage.Display();
        publication.values.uniqueFilename = name;
    }

    if (Status locked = LockFolders(publication, FoldersItRewrites(publication, name), progress); !locked.ok())
        return Failed(publication, locked);
    if (story.work.command == kCmdDelete && (publication.uniqueNaming || story.options.replaceFile))
        return DeleteStory(publication);
    if (story.options.moveFirstLinksToTop) {
        if (Status moved = m_components.links.MoveLinksToTop(publication); !moved.ok())
            return Failed(publication, moved);
    }
    if (HandlesLinkedFiles(publication) && story.work.command != kCmdDelete) {
        if (Status linked = m_components.links.TransferLinkedFiles(publication); !linked.ok()) return linked;
    }
    publication.paths.output = publication.paths.storage.Join(name);
    publication.paths.work = publication.paths.storage.Join(name + std::string(kWorkSuffix));
    if (!publication.paths.output.Problem().ok())
        return Failed(publication, Status::InvalidArgument("The output file name " + name + " cannot be used.")
                                       .WithDetail(publication.paths.output.Problem().message()));
    progress.pathsBuilt = true;
    if (Status kept = KeepPageSafe(publication); !kept.ok()) {
        progress.restoralFailed = true;
        return kept;
    }
    return WritePage(publication);
}

// The storage folder the archive step chose, the summary, and the story
// text back at its start for the templates.
Status StoryPublisher::PrepareStorage(Publication& publication) {
    StoryFileRecord& story = publication.Story();
    const CDirOptions& route = publication.Route();
    const Location storage = StorageFolderOf(story);
    if (storage.Empty() || !storage.Problem().ok())
        return Status::InvalidArgument("The storage folder of alias " + story.work.alias + " cannot be used.")
            .WithDetail(storage.Problem().message());
    publication.paths.storage = storage;

    MacroValues& values = publication.values;
    values.header = &publication.submission.header;
    values.descriptor = &publication.submission.descriptor;
    values.slug = story.work.slug;
    values.aliasName = story.work.alias;
    values.storagePath = storage.Display();
    values.storyFileCreated = publication.submission.fileTime;
    values.storyFileModified = publication.submission.fileTime;
    values.useUnicodeConversions = m_options.useUnicodeConversions;
    const RouteStoryState& state = publication.routeState;
    if (route.story.m_nSummaryLineOffset != 0 || state.summaryOffset != 0 || state.summaryLength != 0) {
        values.storySummary = m_components.summary.BuildSummary(publication);
    }
    publication.StoryText().SeekToBegin();

    if (route.relay.m_bMakeSurePathsExist) publication.output.mkdir(storage);
    return Status::OK();
}

// The page's file name, by the first rule that applies: the slug (unique
// naming that asks for it), a fresh number from ID.dat with the source
// name (unique naming, or no fixed name), the source name with the output
// extension (use_original_filename), or the alias's fixed name.
Status StoryPublisher::NameOutput(Publication& publication, std::string& name) {
    const StoryFileRecord& story = publication.Story();
    const StoryFileRecord::AliasOptions& options = story.options;
    const std::string source = publication.submission.storyText.Name();
    if (publication.uniqueNaming && options.useSlugForFilename) {
        name = SafeFileName(story.work.slug, options.outputExtension);
    } else if (options.outputFilename.empty() || publication.uniqueNaming) {
        if (Status drawn = DrawNumberedName(publication, source, name); !drawn.ok()) return drawn;
    } else if (options.useOriginalFilename) {
        name = SafeFileName(WithoutExtension(source), options.outputExtension);
    } else {
        name = options.outputFilename;
        MakeValidFilename(name, true);
    }
    return Status::OK();
}

// Every numbered name takes the next number of the storage folder's ID.dat,
// even when the number is not put in front (the counter still advances).
// A counter that was lost starts again at 0, so a number whose page exists
// already is passed over: a fresh number never names an old page.
Status StoryPublisher::DrawNumberedName(Publication& publication, const std::string& source, std::string& name) {
    const bool prepend = !publication.routeState.dontPrependNumber;
    const std::string extension = publication.Options().outputExtension;
    for (int attempt = 0; attempt <= kLastPageNumber; ++attempt) {
        const int number = publication.output.GetNextNumber(publication.paths.storage);
        if (number < 0)
            return Status::IoError("Cannot take the next number from ID.dat in " +
                                   publication.paths.storage.Display() + ".")
                .WithDetail(publication.output.ErrorText());
        name = SafeFileName(WithoutExtension(prepend ? NumberText(number) + "_" + source : source), extension);
        if (!prepend) return Status::OK();
        const platform::Existence state = publication.output.ExistState(publication.paths.storage.Join(name));
        if (state == platform::Existence::absent) {
            publication.freshName = true;
            return Status::OK();
        }
        if (state == platform::Existence::unknown)
            return Status::IoError("Cannot tell whether " + publication.paths.storage.Join(name).Display() +
                                   " exists.")
                .WithDetail(publication.output.ErrorText());
    }
    return Status::IoError("Every number of ID.dat in " + publication.paths.storage.Display() + " is taken.");
}

// The Delete command under an alias whose pages are the stories' own: the
// page goes (with what it links to, unless the alias keeps linked files)
// and nothing is written.
Status StoryPublisher::DeleteStory(Publication& publication) {
    const int depth = publication.Options().dontPurgeOldLinkedFiles ? 0 : kPurgeLinkDepth;
    const std::string& page = publication.values.outputFilename;
    if (publication.uniqueNaming) m_components.links.PurgePage(publication, page, depth);
    if (publication.Options().replaceFile) m_components.links.PurgePage(publication, page, depth);
    return Status::OK();
}

bool StoryPublisher::HandlesLinkedFiles(const Publication& publication) const {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    return (options.copyLinkedFiles || m_options.transferAllLinks) && !options.dontCopyLinkedFiles;
}

// A page that is rewritten (not a fresh unique one, not one whose name was
// just drawn as a new number, not replaced whole) must be there before it
// is rewritten, and is backed up first.
bool StoryPublisher::RewritesPage(const Publication& publication) const {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    return !publication.uniqueNaming && !publication.freshName && !options.replaceFile &&
           !options.useOriginalFilename;
}

// Every folder whose pages the publication rewrites, each once: the
// storage folder (the page, its story index, the counter, the linked files),
// the folder of the page itself, and for a story filed in the archive the
// folders of the archive's index pages, from the day folder's month up to
// the database folder's year index.
std::vector<Location> StoryPublisher::FoldersItRewrites(Publication& publication, const std::string& name) const {
    const StoryFileRecord& story = publication.Story();
    const StoryFileRecord::AliasOptions& options = story.options;
    const Location& storage = publication.paths.storage;
    std::vector<Location> folders{storage, storage.Join(name).Folder()};
    for (const Location& folder : folders) publication.output.mkdir(folder);  // the page's writer makes them anyway
    const std::string& day = story.work.archiveSubfolder;
    if (!options.databaseFolder.Empty() && !options.replaceFile && !options.modifyFile && day.size() > 4) {
        const Location month = EnclosingFolder(storage), year = EnclosingFolder(month);
        const Location& database = options.databaseFolder;
        // A folder that is not there has no index page to rewrite.
        for (const Location& index : {month, year, EnclosingFolder(year), database, database.Subfolder(day.substr(0, 4))})
            if (!index.Empty() && publication.output.FolderExists(index) == platform::Existence::present)
                folders.push_back(index);
    }
    return folders;
}

// The folders are locked in one order (by their paths), the same for every
// writer, so two publications never each hold what the other waits for.
Status StoryPublisher::LockFolders(Publication& publication, std::vector<Location> folders, Progress& progress) {
    const auto byPath = [](const Location& a, const Location& b) { return a.Path() < b.Path(); };
    std::sort(folders.begin(), folders.end(), byPath);
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const Location& a, const Location& b) { return a.Path() == b.Path(); }),
                  folders.end());
    for (const Location& folder : folders) {
        if (Status locked = m_context.lock.LockDir(publication.output, folder); !locked.ok()) return locked;
        progress.locked.push_back(folder);
    }
    return Status::OK();
}

// Before the fill of a page that is rewritten: a missing page is restored,
// and the page as it was is backed up.
Status StoryPublisher::KeepPageSafe(Publication& publication) {
    if (!RewritesPage(publication)) return Status::OK();
    if (Status restored = m_components.pages.RestoreBeforeWrite(publication); !restored.ok())
        return Failed(publication, restored);
    const bool existed = publication.output.ExistState(publication.paths.output,
                                                       publication.Story().fileOptions.minFileSize) ==
                         platform::Existence::present;
    if (m_options.backupOutputFiles && existed) m_components.pages.BackupOutput(publication);
    return Status::OK();
}

Status StoryPublisher::WritePage(Publication& publication) {
    const PublicationPaths& paths = publication.paths;

    // The page is written under a name of this writer's own
    // ("<output>.tmp.<tag>.part") and takes the work file's name only once it
    // is whole (filled and closed): a work file that a restoral finds is a
    // finished page, never one cut short by a crash, and no other writer of
    // the page ever writes into the same file.
    const Location partial = paths.storage.Join(PartName(paths.work));
    // A page cut short by a crash is never finished by anyone: the next
    // start removes it (a page with a fresh number never writes it again).
    std::optional<InFlightNote> writing;
    writing.emplace(m_context.files, kInFlightWorkFile, partial);
    CFTPFile work(m_context.files);
    work.mkdir(partial.Folder());
    const unsigned mode = platform::File::modeCreate | platform::File::modeWrite | platform::File::typeText |
                          platform::File::shareExclusive;
    if (!work.Open(partial, mode) && !work.Open(partial, mode))
        return Failed(publication, Status::IoError("Cannot create " + paths.output.Display() + ".")
                                       .WithDetail("Attempting to rename the dat file extension \n"
                                                   "to *.daz to avoid future errors."));
    Status filled = FillWorkFile(publication, work);
    if (!filled.ok()) Failed(publication, filled);
    // The work file is still open (and, on a server, not yet uploaded): what
    // was written is where its position stands.
    if (m_context.debug.On() && filled.ok())
        DebugIfSmall(publication, partial, work.GetPosition(),
                     "Dest file is too small after writing template, before saving.");
    // A fill that failed is let go of, not closed: on a server, closing
    // would upload the partial page before it is removed.  A whole page is
    // on disk before it is renamed over the one it replaces, so a power cut
    // leaves either page, never an empty one.
    if (!filled.ok()) work.Abandon();
    else if (const bool flushed = work.SyncData(); !work.Close() || !flushed) {
        filled = Failed(publication, Status::IoError("Cannot close the text files.").WithDetail(" Error: " +
                                                                                             work.ErrorText()));
        m_context.debug.Send("Close file failed", "The output file could not be closed.\nOutput file: " +
                                                      paths.output.Display() + "\n");
    }
    if (!filled.ok()) {
        m_context.debug.Send("Error Abort", "The output file failed. Aborting operation. Removing temp file.\nOutput file: " +
                                                paths.output.Display() + "\n");
        work.Remove(partial);
        return filled;
    }
    // The archive takes its database's write lock and the rows before
    // anything goes live: a database that cannot take them fails the story
    // while the page that was there is still in place.
    if (Status staged = StageArchiveRows(publication); !staged.ok()) {
        work.Remove(partial);
        return Failed(publication, staged);
    }
    if (const Status placed = PutInPlace(work, partial, paths.work); !placed.ok()) {
        work.Remove(partial);
        return Failed(publication, Status::IoError("Cannot rename " + partial.Display() + " to " +
                                                   paths.work.Display() + ".")
                                       .WithDetail(placed.message()));
    }
    writing.reset();
    if (Status replaced = m_components.pages.ReplaceOutput(publication); !replaced.ok())
        return Failed(publication, replaced);
    m_components.links.PageInPlace(publication, publication.droppedLinks.Take());
    const Status after = AfterPageInPlace(publication);
    // The page is live: its rows are committed (once its index pages link
    // it, under the database's lock) whatever the steps after it said, or
    // kept until the database takes them.
    if (Status committed = m_components.archive.Commit(publication); !committed.ok())
        publication.reports.Fatal(committed);
    return after;
}

Status StoryPublisher::FillWorkFile(Publication& publication, CFTPFile& work) {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    SetTextStrings(publication);
    const TextTemplate textTemplate = options.modifyFile ? TextTemplate(publication.paths.output)
                                                         : TextTemplate(options.textTemplateName + options.outputExtension);
    const std::string linkTemplate = options.linkTemplateName + options.outputExtension;
    const MacroExpander macros(publication.values, m_context.clock);
    FilePageOutput page(work);
    TemplateFill fill{publication.Route(), publication.Story(), macros, publication.StoryText(), page,
                      publication.reports, *publication.references, &publication.droppedLinks};
    return m_components.templates.FillTemplate(fill, textTemplate, linkTemplate);
}

// The line break and the blank of the story text: plain text (exactly
// ".txt") gets none and a space; everything else "<BR>" and "&nbsp;"; the
// alias's "eol" and "nbsp" stand over both.
void StoryPublisher::SetTextStrings(Publication& publication) {
    StoryFileRecord::WorkValues& work = publication.Story().work;
    const bool plainText = publication.Options().outputExtension == ".txt";
    work.lineBreak = plainText ? "" : "<BR>";
    work.blank = plainText ? " " : "&nbsp;";
    if (publication.routeState.eolOverride) work.lineBreak = publication.routeState.eol;
    if (publication.routeState.nbspOverride) work.blank = publication.routeState.nbsp;
    work.blankOverride = publication.routeState.nbspOverride;
    work.addSpaceToBlankLines = publication.routeState.addSpaceToBlankLines;
    work.feed = publication.routeState.rss;
}

void StoryPublisher::DebugIfSmall(const Publication& publication, const Location& file, int64_t size,
                                  const std::string& text) {
    const int minimum = publication.Story().fileOptions.minFileSize;
    if (size >= minimum) return;
    m_context.debug.Send("File too small", text + "\nOutput file: " + file.Display() + "\nFile Size: " +
                                               std::to_string(size) + "\nMin File Size: " + std::to_string(minimum) +
                                               "\n");
}

Status StoryPublisher::AfterPageInPlace(Publication& publication) {
    const StoryFileRecord& story = publication.Story();
    const StoryFileRecord::AliasOptions& options = story.options;
    if (m_context.debug.On()) {
        CFTPFile sizer(m_context.files);
        DebugIfSmall(publication, publication.paths.output, sizer.GetFileSize(publication.paths.output),
                     "Original file is too small when complete.");
    }
    // An index page that cannot take the link is reported; the story stands.
    for (const IndexPageOutcome& index : m_components.archive.UpdateArchiveIndexes(publication))
        ReportIndexPage(publication.reports, index);
    if (!options.modifyFile && !options.replaceFile && !publication.uniqueNaming && !options.noIndex)
        ReportIndexPage(publication.reports, m_components.index.AddToStoryIndex(publication));
    if (options.copyDatFile && story.work.command != kCmdDelete) {
        if (Status copied = CopyDescriptor(publication); !copied.ok()) return Failed(publication, copied);
    }
    return Status::OK();
}

// The story's row, then one row for each audio cut its page links to,
// staged once the page is whole; they are committed only once it is in
// place, so a publication that fails before leaves none, and its retry
// writes each once.
Status StoryPublisher::StageArchiveRows(Publication& publication) {
    const StoryFileRecord::AliasOptions& options = publication.Options();
    if (!options.HasDatabase() || options.modifyFile || options.replaceFile) return Status::OK();
    if (Status row = m_components.archive.WriteStoryRow(publication); !row.ok()) return row;
    for (const AudioRowNote& audio : publication.references->AudioRows()) {
        if (Status row = m_components.archive.WriteAudioRow(publication, audio.linkedFilename, audio.header);
            !row.ok())
            return row;
    }
    return m_components.archive.StageRows(publication);
}

// The descriptor beside the page, under the page's name with ".dat".
Status StoryPublisher::CopyDescriptor(Publication& publication) {
    const std::string& name = publication.values.outputFilename;
    const size_t dot = name.rfind('.');
    const Location copy = publication.paths.storage.Join((dot == std::string::npos ? name : name.substr(0, dot)) + ".dat");
    if (publication.output.CopyFile(publication.submission.descriptorFile, copy)) return Status::OK();
    return Status::IoError("Cannot copy " + publication.submission.descriptorFile.Display() + " to " +
                           copy.Display() + ".")
        .WithDetail(publication.output.ErrorText());
}

// The one report of a failure that ends this attempt at the alias.
Status StoryPublisher::Failed(Publication& publication, const Status& failure) {
    return publication.reports.Failed(publication.Story().work.alias, failure);
}

void StoryPublisher::Finish(Publication& publication, const Progress& progress, bool published) {
    const StoryFileRecord& story = publication.Story();
    TransmissionSubject subject{story.work.slug, publication.submission.descriptor.m_nSenderNumber,
                                story.options.receiptByFile, story.options.receiptByEmail};
    if (!publication.values.outputFilename.empty() && !publication.paths.storage.Empty())
        m_context.receipts.WriteTransmissionReceipt(
            subject, 1, publication.paths.storage.Join(publication.values.outputFilename), published);
    // A page whose restoral failed has been reported missing already, and
    // nothing was written since.
    if (progress.pathsBuilt && !publication.uniqueNaming && !publication.freshName && !story.options.replaceFile &&
        !progress.restoralFailed)
        m_components.pages.CheckAfterPublish(publication);
    for (auto folder = progress.locked.rbegin(); folder != progress.locked.rend(); ++folder)
        m_context.lock.UnLockDir(publication.output, *folder);
    m_components.archive.Close(publication);
}

}  // namespace pv
