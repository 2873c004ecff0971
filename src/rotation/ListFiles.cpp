#include "rotation/ListFiles.h"

#include "platform/FileSystem.h"
#include "rotation/PlayName.h"

namespace pv::rotation {

namespace {

constexpr size_t kFlushBytes = 65536;

}  // namespace

ListWriter::~ListWriter() { Discard(); }

void ListWriter::Discard() {
    if (!m_file.IsOpen()) return;
    m_file.Close();
    m_files.RemoveFile(m_temporaryPath);
}

Status ListWriter::Begin(const std::string& listPath) {
    Discard();
    m_listPath = listPath;
    m_temporaryPath = TemporaryListPath(listPath);
    m_pending.clear();
    m_failed = false;
    // Not truncated before the lock is ours: a file another writer holds
    // stays as that writer has it.
    const unsigned mode = platform::File::modeCreate | platform::File::modeNoTruncate | platform::File::modeWrite |
                          platform::File::shareExclusive;
    if (Status opened = m_files.Open(m_file, m_temporaryPath, mode); !opened.ok())
        return Status::IoError("cannot write " + m_temporaryPath + " (" + opened.message() + ")");
    if (!m_file.Truncate(0).ok()) {
        Discard();
        return Status::IoError("cannot write " + m_temporaryPath);
    }
    return Status::OK();
}

bool ListWriter::Flush() {
    if (!m_pending.empty() && !m_file.Write(m_pending).ok()) m_failed = true;
    m_pending.clear();
    return !m_failed;
}

bool ListWriter::AddLine(const std::string& line) {
    m_pending += line;
    m_pending += "\r\n";
    return m_pending.size() < kFlushBytes || Flush();
}

Status ListWriter::Commit(bool replace) {
    if (!m_file.IsOpen()) return Status::InvalidArgument("no list is being written");
    // On disk before it takes the list's name, so the name never stands for
    // fewer lines than were written.
    if (!Flush() || !m_file.Sync().ok()) {
        Discard();
        return Status::IoError("cannot write " + m_temporaryPath);
    }
    // Renamed while still held, so no other writer can start on the
    // temporary name before the list is in place.
    const Status placed = replace ? m_files.RenameReplace(m_temporaryPath, m_listPath)
                                  : m_files.RenameNoReplace(m_temporaryPath, m_listPath);
    if (!placed.ok()) {
        Discard();
        return Status::IoError(placed.message());
    }
    m_file.Close();
    return Status::OK();
}

std::string RotationRecordName(const char* record) {
    size_t length = 0;
    while (length < static_cast<size_t>(kRotationRecordBytes) && record[length] != '\0' && record[length] != '\r' &&
           record[length] != '\n')
        ++length;
    return std::string(record, length);
}

Status ConvertRotationFile(const platform::HostFiles& files, const std::string& rotationPath,
                           const std::string& listPath) {
    platform::File rotation;
    if (Status opened = files.Open(rotation, rotationPath, platform::File::modeRead); !opened.ok())
        return Status::IoError(opened.message());
    if (rotation.Seek(kRotationHeaderBytes, platform::File::fromBegin) != kRotationHeaderBytes)
        return Status::IoError("cannot read " + rotationPath);
    ListWriter list(files);
    if (Status begun = list.Begin(listPath); !begun.ok()) return begun;
    char record[kRotationRecordBytes * 512];
    for (;;) {
        const int64_t got = rotation.Read(record, sizeof record);
        if (got < 0) return Status::IoError("cannot read " + rotationPath);
        for (int64_t at = 0; at + kRotationRecordBytes <= got; at += kRotationRecordBytes)
            if (!list.AddLine("[" + RotationRecordName(record + at) + "]")) break;
        if (got < static_cast<int64_t>(sizeof record)) break;
    }
    Status committed = list.Commit(false);
    // Another writer converted it first: theirs is the same list.
    if (!committed.ok() && files.Exists(listPath) == platform::Existence::present) return Status::OK();
    return committed;
}

}  // namespace pv::rotation
