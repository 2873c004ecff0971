/*
 * Puts a finished work file in place of a page and reports each failure. Replace looks at the two
 * paths. When both are on this host, PutInPlace renames the work file over the page and the page's
 * folder is flushed. When either one is on an FTP server, ReplaceOnServer deletes the page, waits
 * through kDeleteWaits until the server reports it absent, then renames. Every failure goes
 * through Fail, which sends the debug report and returns the fatal text as an I/O error.
 * PutInPlace also serves any caller that needs a finished file to take a target's name.
 */
#include "publish/OutputSwap.h"

#include <chrono>

#include "platform/FileSystem.h"

namespace pv {

namespace {

// One step of the wait for a deleted page on a server: how long to sleep and the status line shown
// before sleeping.
struct DeleteWait {
    int seconds;
    const char* status;
};

// Used in this order; a page still reported after the 40-second step fails the publication.
constexpr DeleteWait kDeleteWaits[] = {
    {1, "Delayed delete. Waiting 1 second."},     {5, "Delayed delete. Waiting 5 seconds."},
    {10, "Delayed delete. Waiting 10 seconds."},  {20, "Delayed delete. Waiting 20 seconds."},
    {40, "Delayed delete. Waiting 40 seconds."},
};

}  // namespace

OutputSwap::OutputSwap(FileAccess& files, Reporter& reporter, platform::Clock& clock, DebugReports& debug)
    : m_files(files), m_reporter(reporter), m_clock(clock), m_debug(debug) {}

Status OutputSwap::Replace(Publication& publication) {
    const PublicationPaths& paths = publication.paths;
    CFTPFile file(m_files);
    // One side on a server is enough to send the whole swap down the delete-then-rename path.
    if (paths.output.IsFtp() || paths.work.IsFtp()) return ReplaceOnServer(publication, file);
    DebugIfWorkSmall(publication, file);
    // The page's name is on disk before its rows commit and its story
    // leaves the input.
    if (PutInPlace(file, paths.work, paths.output).ok()) {
        // A failed flush fails the publication even though the rename has already put the new page
        // under its name.
        if (file.SyncFolderOf(paths.output)) return Status::OK();
        return Fail("Flush failure",
                    "Can't flush the output folder.\nOutput file: " + paths.output.Display() + "\n" + file.ErrorText() +
                        "\n",
                    "Cannot flush the output folder of " + paths.output.Display() + ".\n");
    }
    return Fail("Delayed delete failure",
                "Can't rename temp file to original file.\nOutput file: " + paths.output.Display() +
                    "\nTemp file: " + paths.work.Display() + "\n",
                "Cannot rename temp file to original file,\nLeaving temp file behind.\n");
}

Status OutputSwap::ReplaceOnServer(Publication& publication, CFTPFile& file) {
    const PublicationPaths& paths = publication.paths;
    const std::string shown = "Output file: " + paths.output.Display() + "\n";
    // Remove returns 0 on success. A refused removal counts as a failure only while the page is
    // still reported present, so a page that was already gone goes on to the wait.
    if (file.Remove(paths.output) != 0 && file.ExistState(paths.output) == platform::Existence::present) {
        // The work file goes with this failure, and the result of its removal is not checked.
        file.Remove(paths.work);
        return Fail("Can't delete file", "Can't delete the original file.\n" + shown,
                    "Cannot delete the original file.\n");
    }
    // The server may accept the removal while the name still shows, so the rename waits until the
    // page is reported absent.
    if (!WaitUntilGone(file, paths.output)) {
        file.Remove(paths.work);
        return Fail("Delayed delete failure",
                    "Can't delete the original file. Delayed delete failure.\n" + shown,
                    "Delayed delete. Cannot delete the original file. Giving up.\n");
    }
    DebugIfWorkSmall(publication, file);
    if (file.Rename(paths.work, paths.output) == 0) return Status::OK();
    return Fail("Delayed delete failure",
                "Can't rename temp file to original file.\n" + shown + "Temp file: " + paths.work.Display() + "\n",
                "Cannot rename temp file to original file,\nLeaving temp file behind.\n");
}

bool OutputSwap::WaitUntilGone(CFTPFile& file, const Location& output) {
    for (const DeleteWait& wait : kDeleteWaits) {
        // It looks before each sleep, so a page already gone costs no wait. If every step passes,
        // the sleeps add up to 1+5+10+20+40 = 76 seconds, and the look after the loop decides.
        if (file.ExistState(output) == platform::Existence::absent) return true;
        m_reporter.Status(wait.status, true);
        m_clock.SleepFor(std::chrono::seconds(wait.seconds));
    }
    return file.ExistState(output) == platform::Existence::absent;
}

void OutputSwap::DebugIfWorkSmall(const Publication& publication, CFTPFile& file) {
    const Location& work = publication.paths.work;
    // Runs only while debug reports are on, and only reports: a work file under the story's
    // minFileSize still replaces the page.
    if (m_debug.On() && file.GetFileSize(work) < publication.Story().fileOptions.minFileSize)
        m_debug.Send("File too small", "Temp file is too small when complete.\nTemp file: " + work.Display() + "\n");
}

Status OutputSwap::Fail(const std::string& subject, const std::string& debugText,
                        const std::string& fatalText) {
    // The debug report goes out at once; callers just return the Status.
    m_debug.Send(subject, debugText);
    return Status::IoError(fatalText);
}

Status PutInPlace(CFTPFile& file, const Location& finished, const Location& target) {
    // Both local: one RenameReplace, whose own message becomes the failure's.
    if (!finished.IsFtp() && !target.IsFtp()) {
        const Status renamed = file.Host().RenameReplace(finished.Path(), target.Path());
        if (renamed.ok()) return Status::OK();
        return Status::IoError(renamed.message());
    }
    // Rename returns 0 on success.
    if (file.Rename(finished, target) == 0) return Status::OK();
    // Servers on some systems refuse to rename over a file.
    const std::string refused = file.ErrorText();
    // If the target is not there, the refusal had another cause, and the server's first answer is
    // returned.
    if (file.ExistState(target) != platform::Existence::present) return Status::IoError(refused);
    // The target is deleted and the rename tried once more; a failure in either step reports the
    // server's latest error text.
    if (file.Remove(target) == 0 && file.Rename(finished, target) == 0) return Status::OK();
    return Status::IoError(file.ErrorText());
}

}  // namespace pv
