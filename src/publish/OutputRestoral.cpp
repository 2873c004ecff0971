/*
 * Restores a publication's output page when it is missing, or when a kept page has lost its
 * ordered lists, and keeps backups of it. RestoreBeforeWrite runs before the fill. An existing
 * page goes to RestoreReplacedPage; a missing one is restored from the work file, then from the
 * backup file (when BackupOutputFiles is on), then from the default page. CheckAfterPublish runs a
 * similar chain after the publication but only reports. Every copy goes through CopyIntoPlace, and
 * attempts and failures are traced, mailed when the options ask, and sent as debug reports before
 * the write.
 */
#include "publish/OutputRestoral.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <vector>

#include "publish/KeptPageLists.h"
#include "transport/FileNames.h"

namespace pv {

namespace {

using platform::Existence;

// Debug subject shared by all three before-write branches: the missing output, the failed work
// copy and the backup outcome.
constexpr const char* kDebugSubject = "Output file doesn't exist";

// The texts below are written as the operators' logs and mail filters know
// them; each "%s" takes the next value, in order.
std::string FillIn(const char* format, std::initializer_list<std::string> values) {
    std::string text;
    auto value = values.begin();
    for (const char* at = format; *at; ++at) {
        // at[1] is always readable here, because at[0] is '%' and not the terminator, so at worst
        // at[1] is the terminating NUL.
        if (at[0] == '%' && at[1] == 's' && value != values.end()) {
            text += *value++;
            // Skips the 's' so the loop's own ++at moves past the whole "%s".
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

// What the mails say at each occasion.
struct RestoralSubjects {
    // Each text is a printf format for Subject, which fills its five %d fields with month, day,
    // four-digit year, hour and minute.
    const char* workAttempt;
    const char* workFailure;
    const char* backupAttempt;
    const char* backupFailure;
};

// Chosen when the occasion is beforeWrite; kAfterPublish serves every other occasion.
constexpr RestoralSubjects kBeforeWrite{
    "Pvane is trying to restore from the temp file %d/%d/%d %02d:%02d",
    "Pvane failed to restore from the temp file %d/%d/%d %02d:%02d",
    "Pvane is trying to restore from the backup file %d/%d/%d %02d:%02d",
    "Pvane failed to restore from the temp file %d/%d/%d %02d:%02d",
};
constexpr RestoralSubjects kAfterPublish{
    "Lorvex is trying to restore from the temp file %d/%d/%d %02d:%02d",
    "Lorvex failed to restore from the temp file %d/%d/%d %02d:%02d",
    "Lorvex is trying to restore from the backup file %d/%d/%d %02d:%02d",
    "Pressvane failed to restore from the temp file %d/%d/%d %02d:%02d",
};
// Used by NoPageToRestore on both occasions, so it has no before/after pair.
constexpr const char* kNoPageSubject = "Lorvex failed to restore file %d//%d//%d %02d:%02d";

// Code 0 means no system error was recorded and gives an empty text; any other value is read as an
// errno value.
std::string SystemErrorText(int code) {
    return code == 0 ? std::string() : std::error_code(code, std::generic_category()).message();
}

}  // namespace

OutputRestoral::OutputRestoral(const OutputRestoralContext& context, const StoryOptions& options)
    : m_context(context), m_options(options) {}

// Names the local weekday of a time, which BackupsOf uses as the daily backup subfolder, so seven
// folders rotate. A weekday outside 0..6 falls back to "Sunday".
std::string OutputRestoral::WeekdayName(std::time_t when) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    std::tm local{};
    platform::Clock::LocalTime(when, local);
    return kNames[local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0];
}

// The alias name becomes a folder name: it never brings path characters.
BackupPlaces OutputRestoral::BackupsOf(const Publication& publication) const {
    const StoryFileRecord& story = publication.Story();
    Location folder;
    if (!story.options.backupPath.empty()) {
        folder = Location::Parse(story.options.backupPath).Under(m_context.workingFolder).AsFolder();
    } else {
        std::string alias = story.work.alias;
        MakeValidFilename(alias, false);
        folder = m_context.workingFolder.Below("Backups\\IN" + std::to_string(publication.Route().m_nRouteNumber) +
                                               "\\" + alias + "\\");
    }
    const Location daily = folder.Subfolder(WeekdayName(publication.started));
    const std::string name = publication.paths.output.Name();
    // Field order is folder, daily folder, backup file, daily backup file, as read back through
    // backups.folder, .daily, .file and .dailyFile.
    return {folder, daily, folder.Join(name), daily.Join(name)};
}

// An empty Location means the alias has no template folder; callers test Empty() or let the copy
// fail.
Location OutputRestoral::DefaultPage(const Publication& publication) const {
    const Location& templates = publication.Options().templateFolder;
    if (templates.Empty()) return {};
    return templates.AsFolder().Join(publication.paths.output.Name());
}

// mkdir results are not checked: a folder that cannot be made shows up later as a failed copy into
// it.
void OutputRestoral::MakeBackupFolders(Publication& publication, const BackupPlaces& backups) {
    publication.output.mkdir(backups.folder);
    publication.output.mkdir(backups.daily);
}

// Present and absent both return OK with `there` set, and the minimum size is passed to
// ExistState. Only an undecidable state becomes an error, carrying the FTP file's error text.
Status OutputRestoral::Look(Publication& publication, const Location& file, int64_t minimum, bool& there) {
    const Existence state = publication.output.ExistState(file, minimum);
    there = state == Existence::present;
    if (state != Existence::unknown) return Status::OK();
    return Status::IoError("Cannot tell whether " + file.Display() + " exists.")
        .WithDetail(publication.output.ErrorText());
}

// Decision order: an existing page is only checked for lost lists. A missing page is taken from
// the work file, else the backup (with BackupOutputFiles), else the default page. A failed
// existence check stops at once.
Status OutputRestoral::RestoreBeforeWrite(Publication& publication) {
    const PublicationPaths& paths = publication.paths;
    const int64_t minimum = publication.Story().fileOptions.minFileSize;
    const BackupPlaces backups = BackupsOf(publication);
    // Made first so every restore branch, and the later backup copies, have their folders.
    MakeBackupFolders(publication, backups);
    bool outputThere = false, workThere = false;
    if (Status looked = Look(publication, paths.output, minimum, outputThere); !looked.ok()) return looked;
    if (outputThere) return RestoreReplacedPage(publication, backups);

    m_context.debug.Send(kDebugSubject, "Output file doesn't exist", ".");
    // The output folder is made so a restored copy has somewhere to land.
    publication.output.mkdir(paths.output.Folder());
    // An unreadable work file may be the only copy of the latest page: it
    // is not passed over for an older backup.
    if (Status looked = Look(publication, paths.work, minimum, workThere); !looked.ok()) return looked;
    if (workThere) return RestoreFromWork(publication, Occasion::beforeWrite);
    if (m_options.backupOutputFiles) return RestoreFromBackup(publication, backups, Occasion::beforeWrite);
    return RestoreDefaultPage(publication);
}

// A kept page without the lists of its default page was replaced by other
// text (KeptPageLists.h).  That text is put aside in the backup folder
// ("<name>.replaced") and the page restored from the first that holds the
// lists: the work file, the backup file (with "BackupOutputFiles"), the
// default page.
Status OutputRestoral::RestoreReplacedPage(Publication& publication, const BackupPlaces& backups) {
    const PublicationPaths& paths = publication.paths;
    const Location defaultPage = DefaultPage(publication);
    // Only pages kept between publications (modify_file) accumulate lists, so other pages are left
    // alone.
    if (!publication.Options().modifyFile) return Status::OK();
    const std::optional<ListMarkerCount> lists = ListsLostFrom(m_context.files, paths.output, defaultPage);
    if (!lists) return Status::OK();

    // Candidate order: work file first, being the newest page, then the backup, then the default
    // page; FirstHoldingLists takes the first that still holds the lost lists.
    std::vector<Location> sources = {paths.work};
    if (m_options.backupOutputFiles) sources.push_back(backups.file);
    sources.push_back(defaultPage);
    const std::optional<Location> source = FirstHoldingLists(m_context.files, sources, *lists);
    const Location replaced = backups.folder.Join(paths.output.Name() + ".replaced");
    const std::string output = paths.output.Display();
    std::string error;
    // The replacing text is set aside before anything overwrites the page. If that copy fails the
    // page stays untouched and an error is returned.
    if (const Status kept = CopyIntoPlace(publication, paths.output, replaced, error); !kept.ok())
        return Status::IoError("The page " + output + " has lost its ordered lists, and the text in its place "
                               "cannot be kept as " + replaced.Display() + ": it is left as it is.")
            .WithDetail(kept.message());
    // With no source holding the lists, the failure carries the FTP file's last error text.
    const Status restored = source ? CopyIntoPlace(publication, *source, paths.output, error)
                                   : Status::IoError(publication.output.ErrorText());
    if (!restored.ok())
        return Status::IoError("The page " + output + " has lost its ordered lists and cannot be restored.")
            .WithDetail(restored.message());
    // source has a value here: restored can only be OK when the copy from *source ran and
    // succeeded.
    const std::string text = "The page " + output + " had lost the ordered lists of its default page " +
                             defaultPage.Display() + " (other text had replaced it): it is restored from " +
                             source->Display() + "; the text that was in its place is kept as " +
                             replaced.Display() + ".";
    m_context.reporter.Trace("RESTORAL ATTEMPT: " + text + "\n");
    publication.reports.Log(text);
    return Status::OK();
}

// The work file holds the page an interrupted publication wrote but did not
// put in place.
Status OutputRestoral::RestoreFromWork(Publication& publication, Occasion occasion) {
    // The occasion picks the subject set; the attempt mail goes out before the copy, so it is sent
    // whatever the outcome.
    const RestoralSubjects& subjects = occasion == Occasion::beforeWrite ? kBeforeWrite : kAfterPublish;
    const std::string& alias = publication.Story().work.alias;
    const std::string& slug = publication.Story().work.slug;
    const std::string output = publication.paths.output.Display();
    const std::string work = publication.paths.work.Display();
    m_context.reporter.Trace(FillIn(
        "RESTORAL ATTEMPT: Alias: %s Slug: %s\nCopying the temp file %s\n to the destination file %s\n",
        {alias, slug, work, output}));
    MailAttempt(subjects.workAttempt,
                FillIn("Alias: %s\nSlug: %s\nOutput File: %s\nTemp Filename: %s\n", {alias, slug, output, work}));
    std::string error;
    const Status copied = CopyIntoPlace(publication, publication.paths.work, publication.paths.output, error);
    // Success ends quietly: only the attempt was traced and mailed.
    if (copied.ok()) return Status::OK();

    const std::string fileError = copied.message();
    // The debug report is sent only before the write; after the publication the failure mail and
    // the trace stand alone.
    if (occasion == Occasion::beforeWrite)
        m_context.debug.Send(kDebugSubject,
                             FillIn("The output file doesn't exist, the temp file does exist, but it can't be "
                                    "copied.\nOutput file: %s\nTemp file: %s\nError: %s\n",
                                    {output, work, fileError}));
    m_context.reporter.Trace(FillIn("RESTORAL FAILED: %s\n Cannot copy the temp file %s\n to the destination file "
                                    "%s\n Therefore we will fail so we don't delete the temp file.\nError: %s\n",
                                    {error, work, output, fileError}));
    MailFailure(subjects.workFailure, FillIn("Alias: %s\nSlug: %s\nOutput File: %s\nTemp Filename: %s\nError: %s\n",
                                             {alias, slug, output, work, fileError}));
    // `error` holds the errno text, which only a local copy fills; after an FTP transfer it is
    // empty and the FTP error comes through fileError.
    return Status::IoError(FillIn("%s\n Cannot rename the temp file %s\n to the destination %s\n Therefore we will "
                                  "fail so we don't delete the temp file.\nError: %s\n",
                                  {error, work, output, fileError}));
}

// Before the fill, no backup at all is a page published for the first
// time: there is nothing to restore.  After the publication the page was
// there or should have been, so a missing backup is a failure too.
Status OutputRestoral::RestoreFromBackup(Publication& publication, const BackupPlaces& backups, Occasion occasion) {
    const RestoralSubjects& subjects = occasion == Occasion::beforeWrite ? kBeforeWrite : kAfterPublish;
    const std::string& alias = publication.Story().work.alias;
    const std::string& slug = publication.Story().work.slug;
    const std::string output = publication.paths.output.Display();
    const std::string backup = backups.file.Display();
    m_context.reporter.Trace(FillIn(
        "RESTORAL ATTEMPT: Alias: %s Slug: %s\nCopying the backup file %s\n to the destination file %s\n",
        {alias, slug, backup, output}));
    const std::string message =
        FillIn("Alias: %s\nSlug: %s\nOutput File: %s\nBackup Filename: %s\n", {alias, slug, output, backup});
    MailAttempt(subjects.backupAttempt, message);

    // Before the write the backup must reach the story's minimum size. After the publication any
    // size counts (0), since any copy beats a missing page.
    const int64_t minimum = occasion == Occasion::beforeWrite ? publication.Story().fileOptions.minFileSize : 0;
    bool backupThere = false;
    if (Status looked = Look(publication, backups.file, minimum, backupThere); !looked.ok()) return looked;
    std::string error;
    // Before the write a missing backup counts as restored, because the page is being published
    // for the first time. After the publication a missing backup stays false and goes to the
    // failure path.
    bool restored = occasion == Occasion::beforeWrite && !backupThere;
    if (backupThere) restored = CopyIntoPlace(publication, backups.file, publication.paths.output, error).ok();
    // Sent on every before-write outcome, with "Passed" or "Failed" in its text.
    if (occasion == Occasion::beforeWrite)
        m_context.debug.Send(kDebugSubject, FillIn("The output file didn't exist, the temp file didn't exist, the "
                                                   "backup file did exist.\nOutput file: %s\nBackup file: %s\n"
                                                   "Success: %s\n",
                                                   {output, backup, restored ? "Passed" : "Failed"}));
    if (restored) return Status::OK();

    m_context.reporter.Trace(FillIn("RESTORAL FAILED: Cannot copy the backup file %s\n to the destination file %s\n "
                                    "Therefore we will fail so we don't delete the temp file.\n",
                                    {backup, output}));
    // The failure mail reuses the attempt's body text under the failure subject.
    MailFailure(subjects.backupFailure, message);
    return Status::IoError(FillIn("FATAL ERROR: The destination file %s does not exist,\nand there is no temp or "
                                  "backup file either.\nTherefore we can't do anything but fail.\n",
                                  {output}));
}

// Without backups, the alias's default page starts the page anew.
Status OutputRestoral::RestoreDefaultPage(Publication& publication) {
    const Location page = DefaultPage(publication);
    std::string error;
    bool pageThere = false;
    // The copy's result is ignored. Whether the output now exists, at the story's minimum size,
    // decides the outcome, so a failed copy ends in NoPageToRestore.
    if (!page.Empty() && publication.output.ExistState(page) == Existence::present)
        CopyIntoPlace(publication, page, publication.paths.output, error);
    if (Status looked = Look(publication, publication.paths.output, publication.Story().fileOptions.minFileSize,
                             pageThere);
        !looked.ok())
        return looked;
    if (pageThere) return Status::OK();
    return NoPageToRestore(publication);
}

// Traces, mails under kNoPageSubject and returns NotFound rather than IoError, marking the page as
// having no source at all.
Status OutputRestoral::NoPageToRestore(Publication& publication) {
    const std::string& alias = publication.Story().work.alias;
    const std::string& slug = publication.Story().work.slug;
    const std::string output = publication.paths.output.Display();
    m_context.reporter.Trace(FillIn("RESTORAL FAILED: Alias: %s Slug: %s\nThe destination file %s does not exist, "
                                    "and there is no temp or backup file either.\n Therefore we can't do anything "
                                    "but fail.\n",
                                    {alias, slug, output}));
    MailFailure(kNoPageSubject, FillIn("Alias: %s\nSlug: %s\nOutput File: %s\nThere is no temp file and no backup "
                                       "file. Therefore ee must abort the publish.\n",
                                       {alias, slug, output}));
    return Status::NotFound(FillIn("The destination file %s does not exist, and there is no temp or backup file "
                                   "either.\n Therefore we can't do anything but fail.\n",
                                   {output}));
}

// The page as it was before this publication: the backup file always holds
// it, the daily backup file until the same weekday of the next week.
void OutputRestoral::BackupOutput(Publication& publication) {
    // The trace always says "Yes" for both fields.
    m_context.reporter.Trace(
        FillIn("BACKUP ATTEMPT: m_bBackupOutputFiles: %s bOutputFileExists: %s\n", {"Yes", "Yes"}));
    const BackupPlaces backups = BackupsOf(publication);
    MakeBackupFolders(publication, backups);  // made before the fill already, unless removed since
    // Both copies are tried: a failure is shown on the status line as non-fatal, and the loop
    // moves on to the next copy.
    for (const Location& copy : {backups.file, backups.dailyFile}) {
        std::string error;
        const Status copied = CopyIntoPlace(publication, publication.paths.output, copy, error);
        if (copied.ok()) continue;
        m_context.reporter.Status(FillIn("%s\n Non-fatal error. We could not backup destination file %s.\n We will "
                                         "continue without backing it up.\nError: %s\n",
                                         {error, publication.paths.output.Display(), copied.message()}),
                                  true);
    }
}

// The swap of the new page into place is left entirely to the context's swap object.
Status OutputRestoral::ReplaceOutput(Publication& publication) { return m_context.swap.Replace(publication); }

// Reports only: whatever it finds, the story's result stands.  A page that
// is there is not missing, however small (a small page has its debug
// report already).
void OutputRestoral::CheckAfterPublish(Publication& publication) {
    const BackupPlaces backups = BackupsOf(publication);
    MakeBackupFolders(publication, backups);
    CFTPFile& file = publication.output;
    // No minimum is passed here, so a page of any size counts as present.
    const Existence output = file.ExistState(publication.paths.output);
    if (output == Existence::present) return;
    // An undecidable output gets only a note; no restoral is tried on a guess.
    if (output == Existence::unknown) {
        publication.reports.Note("Cannot tell whether " + publication.paths.output.Display() +
                                 " exists after the publication. " + file.ErrorText());
        return;
    }
    const Existence work = file.ExistState(publication.paths.work);
    Status restored = Status::OK();
    if (work == Existence::present) {
        restored = RestoreFromWork(publication, Occasion::afterPublish);
    } else if (work == Existence::unknown) {
        publication.reports.Note("Cannot tell whether " + publication.paths.work.Display() + " exists. " +
                                 file.ErrorText());
    } else if (m_options.backupOutputFiles) {
        restored = RestoreFromBackup(publication, backups, Occasion::afterPublish);
    } else {
        restored = NoPageToRestore(publication);
    }
    // The only way a failed restoral reaches the story is this Fatal report; the method itself
    // returns nothing.
    if (!restored.ok()) publication.reports.Fatal(restored);
}

Status OutputRestoral::CopyIntoPlace(Publication& publication, const Location& source, const Location& target,
                                     std::string& systemError) {
    CFTPFile& file = publication.output;
    // Cleared first, so a caller never sees the text of an earlier call.
    systemError.clear();
    if (!source.IsFtp() && !target.IsFtp()) {
        // A local copy is written under a hidden name and renamed into place.
        errno = 0;
        if (file.CopyFile(source, target)) return Status::OK();
        systemError = SystemErrorText(errno);
        return Status::IoError(file.ErrorText());
    }
    // A download or an upload writes straight into its file: it goes to a
    // hidden name beside the target first.
    const Location temporary = target.Folder().Join(HiddenCopyName());
    // When the target is local, the hidden download path is noted as in flight and cleared below
    // after both outcomes.
    if (!target.IsFtp()) m_context.files.NoteInFlight(kInFlightCopy, temporary.Path());
    Status copied = file.CopyFile(source, temporary) ? Status::OK() : Status::IoError(file.ErrorText());
    // The hidden copy is removed only when PutInPlace fails; a failed transfer returns its error
    // without removing it here.
    if (copied.ok() && !(copied = PutInPlace(file, temporary, target)).ok()) file.Remove(temporary);
    if (!target.IsFtp()) m_context.files.ClearInFlight(kInFlightCopy);
    return copied;
}

std::string OutputRestoral::Subject(const char* format) const {
    std::tm now{};
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900 in the call below.
    platform::Clock::LocalTime(m_context.clock.NowSeconds(), now);
    char subject[160];
    // snprintf cuts a subject longer than 159 characters rather than overflowing the buffer.
    std::snprintf(subject, sizeof subject, format, now.tm_mon + 1, now.tm_mday, now.tm_year + 1900, now.tm_hour,
                  now.tm_min);
    return subject;
}

// Sent only when SendRestoralAttempts is on, to its own list of recipients.
void OutputRestoral::MailAttempt(const char* subjectFormat, const std::string& message) {
    if (m_options.sendRestoralAttempts) Mail(m_options.restoralAttemptsEmailTo, subjectFormat, message);
}

// Sent only when SendRestoralFailures is on, to a list separate from the attempts list.
void OutputRestoral::MailFailure(const char* subjectFormat, const std::string& message) {
    if (m_options.sendRestoralFailures) Mail(m_options.restoralFailuresEmailTo, subjectFormat, message);
}

// A mail that cannot go out is shown on the status line, with what it said.
void OutputRestoral::Mail(const std::string& to, const char* subjectFormat, const std::string& message) {
    // An empty recipient list means no mail, even when sending is switched on.
    if (to.empty()) return;
    const std::string subject = Subject(subjectFormat);
    // No attachments and an empty last field; the subject carries the local time it was sent.
    const MailRequest mail{to, subject, message, {}, ""};
    // A failed send never fails the restoral: UnsentMailText shows the mail on the status line
    // instead.
    if (const Status sent = m_context.mail.SendMail(mail); !sent.ok())
        m_context.reporter.Status(UnsentMailText(mail, sent), true);
}

}  // namespace pv
