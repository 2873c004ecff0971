/*
 * Writes, finds, reads and removes record files that hold one publication's archive rows until the
 * database has stored them. PendingRecordText turns a PendingPublication into the record's text.
 * ParsePendingRecord reverses it through Lines, SplitFields and FieldReader, and it accepts only a
 * record that is whole and well formed. The PendingArchiveRows class works on the files beside a
 * database through the host's file access. Write builds a record under a hidden name, syncs it,
 * renames it without replacing anything and syncs the folder. List, Read and Remove then find,
 * parse and delete such records.
 */
#include "publish/PendingArchiveRows.h"

#include <optional>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Guid.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr std::string_view kFirstLine = "Pressvane archive rows";
// A record is named after the database's file name, then this infix, then kRecordDigits
// characters.
constexpr std::string_view kRecordInfix = "-pending-";
constexpr size_t kRecordDigits = 12;
// Marks a NULL date or time. Escaped turns a real backslash into two backslashes, so text that
// holds a backslash and "N" is never read back as NULL.
constexpr std::string_view kNull = "\\N";
// Field counts of the Text and Audio lines; they must match StoryFields/ReadStoryRow and
// AudioFields/ReadAudioRow.
constexpr size_t kStoryFields = 13;
constexpr size_t kAudioFields = 17;

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        // The backslash is escaped too, so every backslash in a field starts an escape. For
        // example a tab between "a" and "b" is written as a, backslash, t, b.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out += text[at];
            continue;
        }
        // A backslash at the very end of a field, or followed by anything but a backslash, t, r or
        // n, makes the field malformed. This includes the NULL marker, so Nullable has to check
        // for it before calling Text.
        if (++at == text.size()) return std::nullopt;
        switch (text[at]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// An unset FieldText is written as the NULL marker, and a set one, even an empty one, is written
// escaped.
std::string Field(const FieldText& value) { return value ? Escaped(*value) : std::string(kNull); }

// Each field is preceded by a tab, so a line with one empty field ends in a bare tab before CR LF.
std::string Line(std::string_view kind, const std::vector<std::string>& fields) {
    std::string line(kind);
    for (const std::string& field : fields) line += "\t" + field;
    return line + "\r\n";
}

// The order here is the order ReadStoryRow reads back and the order of the table's columns.
std::vector<std::string> StoryFields(const StoryRow& row) {
    return {Escaped(row.slug),           Escaped(row.category),           Escaped(row.whom),
            Escaped(row.writer),         Field(row.creationDate),         Field(row.modificationDate),
            Escaped(row.show),           Field(row.creationTime),         Escaped(row.nextBroadcastStory),
            Escaped(row.textFilename),   Escaped(row.keywords),           Escaped(row.yearAndMonthArchived),
            Escaped(row.dayArchived)};
}

// timesPlayed is the one number, written as plain decimal; the four dates and times may be NULL.
std::vector<std::string> AudioFields(const AudioRow& row) {
    return {Escaped(row.linkedFilename), Escaped(row.description), Escaped(row.outCue),
            Escaped(row.lastPlayed),     std::to_string(row.timesPlayed), Escaped(row.savedBy),
            Escaped(row.category),       Escaped(row.status),      Escaped(row.artist),
            Field(row.startDate),        Field(row.stopDate),      Field(row.introTime),
            Field(row.outroTime),        Escaped(row.introFade),   Escaped(row.outroFade),
            Escaped(row.cDat),           Escaped(row.mDat)};
}

// The fields of one line after its kind; nothing when a field is malformed.
std::optional<std::vector<std::string>> SplitFields(std::string_view rest, size_t count) {
    std::vector<std::string> fields;
    // Each field must start with a tab. The loop goes on while text is left or fields are still
    // missing. With count 1, "\tx" gives ["x"], "\t" gives [""], while "" and "\ta\tb" are
    // rejected, the last one as soon as a second field appears.
    while (!rest.empty() || fields.size() < count) {
        if (rest.empty() || rest.front() != '\t') return std::nullopt;
        rest.remove_prefix(1);
        const size_t end = rest.find('\t');
        fields.emplace_back(rest.substr(0, end));
        // Keeps the next tab at the front of rest so the next pass can check it.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (fields.size() > count) return std::nullopt;
    }
    if (fields.size() != count) return std::nullopt;
    return fields;
}

// Text fields take their text; nullable fields (dates and times) take a
// value or NULL.
struct FieldReader {
    // Borrowed: the vector must outlive the reader. Indexing assumes SplitFields has already
    // checked the count.
    const std::vector<std::string>& fields;
    size_t next = 0;
    // Stays false once any field fails, so a caller only needs to check it after the last read.
    bool good = true;

    std::string Text() {
        std::optional<std::string> text = Unescaped(fields[next++]);
        // A malformed field gives "" and clears good rather than stopping the reading.
        good = good && text;
        return text.value_or("");
    }
    FieldText Nullable() {
        // Only the exact two-character marker is NULL. An escaped backslash followed by N is text.
        if (fields[next] == kNull) {
            ++next;
            return std::nullopt;
        }
        return Text();
    }
    int64_t Number() {
        const std::string& text = fields[next++];
        // Allows only minus signs and digits, and no empty text; ArchiveInteger converts it. After
        // any earlier failure this gives 0.
        good = good && !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
        return good ? ArchiveInteger(text) : 0;
    }
};

bool ReadStoryRow(const std::vector<std::string>& fields, StoryRow& row) {
    FieldReader in{fields};
    row.slug = in.Text();
    row.category = in.Text();
    row.whom = in.Text();
    row.writer = in.Text();
    row.creationDate = in.Nullable();
    row.modificationDate = in.Nullable();
    row.show = in.Text();
    row.creationTime = in.Nullable();
    row.nextBroadcastStory = in.Text();
    row.textFilename = in.Text();
    row.keywords = in.Text();
    row.yearAndMonthArchived = in.Text();
    row.dayArchived = in.Text();
    return in.good;
}

bool ReadAudioRow(const std::vector<std::string>& fields, AudioRow& row) {
    FieldReader in{fields};
    row.linkedFilename = in.Text();
    row.description = in.Text();
    row.outCue = in.Text();
    row.lastPlayed = in.Text();
    row.timesPlayed = in.Number();
    row.savedBy = in.Text();
    row.category = in.Text();
    row.status = in.Text();
    row.artist = in.Text();
    row.startDate = in.Nullable();
    row.stopDate = in.Nullable();
    row.introTime = in.Nullable();
    row.outroTime = in.Nullable();
    row.introFade = in.Text();
    row.outroFade = in.Text();
    row.cDat = in.Text();
    row.mDat = in.Text();
    return in.good;
}

// The lines of a text whose every line ends in CR LF.
std::optional<std::vector<std::string_view>> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // Every line must end in CR LF. Text left after the last CR LF, with no CR LF of its own,
        // rejects the whole text, so a record cut off mid-line is not read. Empty text gives no
        // lines.
        const size_t end = text.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// The Text line is written only when the publication has a story row. Audio lines follow in the
// order of rows.audio, and End closes the record.
std::string PendingRecordText(const PendingPublication& publication) {
    std::string text = std::string(kFirstLine) + "\r\n";
    text += Line("Page", {Escaped(publication.page)});
    text += Line("TextID", {std::to_string(publication.textId)});
    if (publication.rows.story) text += Line("Text", StoryFields(*publication.rows.story));
    for (const AudioRow& row : publication.rows.audio) text += Line("Audio", AudioFields(row));
    return text + "End\r\n";
}

bool ParsePendingRecord(std::string_view text, PendingPublication& publication) {
    const std::optional<std::vector<std::string_view>> lines = Lines(text);
    // The first line, Page, TextID and End make the smallest record, four lines.
    if (!lines || lines->size() < 4 || lines->front() != kFirstLine || lines->back() != "End") return false;
    PendingPublication read;
    // A line that does not start with its kind is given to SplitFields as "", which rejects it.
    // The kept part still starts with its tab.
    const auto page = SplitFields(StartsWith((*lines)[1], "Page") ? (*lines)[1].substr(4) : "", 1);
    const auto id = SplitFields(StartsWith((*lines)[2], "TextID") ? (*lines)[2].substr(6) : "", 1);
    if (!page || !id) return false;
    FieldReader pageReader{*page}, idReader{*id};
    read.page = pageReader.Text();
    // The ID goes through Number, so a TextID line with anything but minus signs and digits fails
    // the record.
    read.textId = idReader.Number();
    if (!pageReader.good || !idReader.good) return false;
    for (size_t n = 3; n + 1 < lines->size(); ++n) {
        const std::string_view line = (*lines)[n];
        // A Text line is accepted only directly after TextID, so a story row appears at most once
        // and never after an Audio line.
        if (StartsWith(line, "Text\t") && n == 3) {
            const auto fields = SplitFields(line.substr(4), kStoryFields);
            if (!fields || !ReadStoryRow(*fields, read.rows.story.emplace())) return false;
        } else if (StartsWith(line, "Audio\t")) {
            const auto fields = SplitFields(line.substr(5), kAudioFields);
            if (!fields || !ReadAudioRow(*fields, read.rows.audio.emplace_back())) return false;
        } else {
            // Any unknown line, or a Text line in another place, rejects the whole record.
            return false;
        }
    }
    // The result is built in read and moved into the caller's object only once everything has
    // parsed. On failure the caller's publication is left as it was.
    publication = std::move(read);
    return true;
}

PendingArchiveRows::PendingArchiveRows(FileAccess& files) : m_files(files) {}

Status PendingArchiveRows::List(const Location& database, std::vector<Location>& records) const {
    records.clear();
    std::vector<platform::DirEntry> entries;
    const Location folder = database.Folder();
    // The pattern matches the database's own name followed by "-pending-"; other files beside it
    // are left out.
    if (Status listed = m_files.Host().ListFolder(folder.Path(), database.Name() + std::string(kRecordInfix) + "*", entries);
        !listed.ok())
        return Status::IoError("Cannot list " + folder.Display() + ".").WithDetail(listed.message());
    for (const platform::DirEntry& entry : entries)
        if (!entry.isDirectory) records.push_back(folder.Join(entry.name));
    return Status::OK();
}

Status PendingArchiveRows::Read(const Location& record, PendingPublication& publication) const {
    platform::File file;
    // Opened for reading while allowing others any access to the file.
    if (Status opened = m_files.Host().Open(file, record.Path(), platform::File::modeRead | platform::File::shareDenyNone);
        !opened.ok())
        return Status::IoError("Cannot read " + record.Display() + ".").WithDetail(opened.message());
    std::string text;
    char buffer[4096];
    // Reads until Read returns 0, in blocks of 4096 bytes. A negative count fails the read. The
    // whole file is then parsed at once.
    for (int64_t got; (got = file.Read(buffer, sizeof buffer)) != 0;) {
        if (got < 0) return Status::IoError("Cannot read " + record.Display() + ".");
        text.append(buffer, static_cast<size_t>(got));
    }
    // A file cut short or holding something else comes back as InvalidArgument rather than an I/O
    // error.
    if (!ParsePendingRecord(text, publication))
        return Status::InvalidArgument(record.Display() + " is not a whole record of archive rows.");
    return Status::OK();
}

// Under a hidden name first (noted as work under way, so the start after a
// crash removes it), on the disk before it takes its own name.
Status PendingArchiveRows::Write(const Location& database, const PendingPublication& publication,
                                 Location& record) const {
    const std::string guid = platform::NewGuidText();
    // The last kRecordDigits characters of a fresh GUID's text, appended to the database's name
    // and the infix.
    record = database.Folder().Join(database.Name() + std::string(kRecordInfix) +
                                    guid.substr(guid.size() - kRecordDigits));
    const Location hidden = database.Folder().Join(HiddenCopyName());
    const Status failed = Status::IoError("Cannot write the record of the story's rows " + record.Display() + ".");
    // The note covers the hidden file for as long as this function runs.
    InFlightNote writing(m_files, kInFlightCopy, hidden);
    platform::File file;
    if (Status opened = m_files.Host().Open(file, hidden.Path(),
                                            platform::File::modeWrite | platform::File::modeCreateNew | platform::File::typeBinary);
        !opened.ok())
        return failed.WithDetail(opened.message());
    // The data is synced before the rename, so a record that has its name also has its contents on
    // the disk.
    const bool written = file.Write(PendingRecordText(publication)).ok() && file.Sync().ok();
    const bool closed = file.Close().ok();
    // RenameNoReplace leaves an existing record of the same name untouched. An empty IoError
    // stands for a failed write or close, and the message below gives the wording for that case.
    const Status placed = closed && written ? m_files.Host().RenameNoReplace(hidden.Path(), record.Path()) : Status::IoError({});
    if (!placed.ok()) {
        // The hidden file is removed on every failure after it was created, so no partial record
        // is left behind.
        m_files.Host().RemoveFile(hidden.Path());
        return failed.WithDetail(placed.message().empty() ? "The disk did not take it." : placed.message());
    }
    // The record is what brings the rows back after a power cut: its name is
    // on disk before the page it stands for goes live.
    if (Status synced = m_files.Host().SyncFolderOf(record.Path()); !synced.ok()) return failed.WithDetail(synced.message());
    return Status::OK();
}

// Only the removal's success is passed on; its message is dropped.
bool PendingArchiveRows::Remove(const Location& record) const { return m_files.Host().RemoveFile(record.Path()).ok(); }

}  // namespace pv
