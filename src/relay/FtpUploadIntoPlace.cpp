// FTP outputs of the relay: a file is uploaded to a hidden name in the output
// folder and renamed into place once its size is verified, so that nobody
// polling the folder ever takes part of a file under its final name.  The
// hidden name is noted in the in-flight record for as long as it may be on
// the server: a copy cut short (the server died, the service was killed) is
// removed at the next start.
#include "platform/FileSystem.h"
#include "relay/CrashLeftovers.h"
#include "relay/FileTransfer.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"

namespace pv {

Status FileTransfer::UploadIntoPlace(CFTPFile& file, const Location& source, const Location& outputPath,
                                     bool replace, CopyOutcome& outcome, OutputStep& failedStep) {
    const Location temporary = outputPath.Folder().Join(HiddenCopyName());
    m_files.NoteInFlight(kInFlightFtpCopy, temporary.Display());
    failedStep = OutputStep::copy;
    pv::Status placed;
    if (file.CopyFile(source, temporary)) {
        outcome.size = file.DeliveredSize();
        failedStep = OutputStep::renameIntoPlace;
        placed = RenameUploadIntoPlace(file, temporary, outputPath, replace);
        if (placed.ok()) {
            m_files.ClearInFlight(kInFlightFtpCopy);
            return placed;
        }
    } else {
        placed = pv::Status::IoError(file.ErrorText());
    }
    RemoveUpload(temporary);
    return placed;
}

// Many servers' RNTO replaces an existing file without a word, so a numbered
// name is looked at first and never renamed over (it was drawn as free; a
// file there now came from another writer).  Where outputs are replaced, a
// rename refused because the name exists removes that file and tries again.
Status FileTransfer::RenameUploadIntoPlace(CFTPFile& file, const Location& temporary, const Location& outputPath,
                                           bool replace) {
    if (!replace) {
        const platform::Existence state = file.ExistState(outputPath);
        if (state == platform::Existence::present)
            return pv::Status::Refused(outputPath.Display() + " exists already; a numbered file is never replaced.");
        if (state == platform::Existence::absent && file.Rename(temporary, outputPath) == 0) return pv::Status::OK();
        return pv::Status::IoError(file.ErrorText());
    }
    if (file.Rename(temporary, outputPath) == 0) return pv::Status::OK();
    const std::string refused = file.ErrorText();
    if (file.ExistState(outputPath) != platform::Existence::present) return pv::Status::IoError(refused);
    if (file.Remove(outputPath) != 0) return pv::Status::IoError(refused + " " + file.ErrorText());
    if (file.Rename(temporary, outputPath) == 0) return pv::Status::OK();
    return pv::Status::IoError(file.ErrorText());
}

// The note goes once the hidden file is known to be gone.  While the server
// cannot be reached it stays, for the next start, under a key of its own
// (the hidden name is unique), so the next upload's note cannot take its place.
void FileTransfer::RemoveUpload(const Location& temporary) {
    CFTPFile remover(m_files);
    const bool removed = remover.Remove(temporary) == 0;
    m_files.ClearInFlight(kInFlightFtpCopy);
    if (!removed)
        m_files.NoteInFlight(std::string(kInFlightFtpCopyLeft) + " " + temporary.Name(), temporary.Display());
}

}  // namespace pv
