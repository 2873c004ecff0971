/*
 * Keeps settings files as line-by-line images that reproduce every byte not edited. Key look-ups
 * go through an index of first occurrences, built on first use. Changes are written back by
 * replacing the whole file through a temporary file and a rename. ProfileFile::Find and
 * WriteString take the Store mutex and call Refresh to get the Entry for their path, which
 * re-reads the file only when its stamp changed or it was read too soon after a change; they then
 * query or edit its ProfileImage. While a ProfileBatch is open on a path, Refresh hands back the
 * cached entry, writes only mark it dirty, and the last Commit writes the file once.
 */
#include "config/ProfileFile.h"

#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/File.h"
#include "platform/Wildcard.h"
#include "platform/FileMode.h"
#include "platform/FileSystem.h"

namespace pv {

namespace {

// Line end of every line this code adds, and of a last line that gets a new line after it.
constexpr std::string_view kCrLf = "\r\n";
// Octal mode for a file that a write creates: read and write for the owner only; an existing file
// keeps its own mode.
constexpr unsigned kNewFilePermissions = 0600;
// A file modified this shortly before it was read may change again within the
// same timestamp tick, so its image is not trusted until it has been re-read
// later than that.
constexpr auto kSettleTime = std::chrono::seconds(2);

// Used for trimming names and values and for deciding whether EncodeValue must quote; Shape itself
// skips only spaces and tabs before the first byte of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }


// Either quote kind wraps a value, but only when the same kind opens and closes it.
bool IsQuote(char c) { return c == '"' || c == '\''; }

// ---------------------------------------------------------------------------
// One line of the file, kept byte for byte.

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", "\r" (last line only) or "" (last line only)
};

// other covers blank lines, comments and lines with neither a section header nor "=", so they are
// kept and never matched.
enum class LineKind { other, section, key };

// name views into the text passed to Shape, so a LineShape must not outlive that line's string.
struct LineShape {
    LineKind kind = LineKind::other;
    std::string_view name;  // section or key name, trimmed
    size_t valueStart = 0;  // key lines: index just after the "="
};

// Classifies one line without its line end. A first non-blank ";" makes a comment, and a first "["
// with a later "]" makes a section. Any other line is tested for "=", so "[x=1" is a key line
// named "[x". For "  Name = x" the key is "Name" and valueStart is 8, the index just past the "="
// at 7.
LineShape Shape(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] == ';') return {};
    if (text[first] == '[') {
        const size_t close = text.find(']', first + 1);
        if (close != std::string_view::npos)
            return {LineKind::section, TrimBlanks(text.substr(first + 1, close - first - 1)), 0};
    }
    // Only the first "=" splits, so a value may itself hold "=": "a=b=c" is key "a" with value
    // "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    return {LineKind::key, TrimBlanks(text.substr(0, equals)), equals + 1};
}

// Trims blanks, then removes one matching pair of outer quotes. A value of two spaces, "a b " in
// double quotes, then two spaces gives a b with its trailing space; a value opened by a double
// quote and closed by a single quote keeps both.
std::string DecodeValue(std::string_view raw) {
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The text that DecodeValue turns back into value.
std::string EncodeValue(std::string_view value) {
    // Quoting is needed when trimming would eat edge blanks, so " x" is written inside double
    // quotes. It is also needed when DecodeValue would strip quotes the value really has: 'a' is
    // written as "'a'", which decodes back to 'a'. An empty value is written as nothing after the
    // "=".
    const bool blankEdge = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    if (blankEdge || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// ---------------------------------------------------------------------------
// The parsed file.

class ProfileImage {
public:
    // Splits bytes into lines; Bytes of an unedited image returns the same bytes.
    static ProfileImage Parse(std::string_view bytes);

    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    std::string Bytes() const;

private:
    std::optional<size_t> FindKeyLine(std::string_view section, std::string_view key) const;
    std::optional<size_t> FindSectionLine(std::string_view section) const;
    size_t EndOfSectionKeys(size_t sectionLine) const;
    void ReplaceValue(Line& line, std::string_view value);
    void InsertLine(size_t at, std::string text);

    // Where each section and each key of a section first occurs (names
    // compare as NamesEqual does, without building lowered copies): built at
    // the first look-up and kept up to date as lines go in, so that a
    // look-up costs the same in a long file as in a short one (a start-up
    // reads hundreds of keys).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return NamesEqual(a, b); }
    };
    using LineOfName = std::unordered_map<std::string, size_t, NameHash, NameEqual>;
    // header is the first header line of the name; keys gathers key lines from every block of that
    // name, keeping the first line of each key.
    struct Section {
        size_t header = 0;
        LineOfName keys;
    };
    struct Index {
        // False until the first look-up; inserts before that need no bookkeeping, since the build
        // reads the lines as they are then.
        bool built = false;
        std::unordered_map<std::string, Section, NameHash, NameEqual> sections;
    };
    const Index& Indexed() const;
    void NoteInserted(size_t at, std::string_view section, std::string_view key);

    // The file in order; lines are only inserted or have their value text replaced, never removed.
    std::vector<Line> m_lines;
    // Mutable because the const look-ups build it on first use.
    mutable Index m_index;
};

// Splits only at LF. "\r\n" and "\n" become the line end, and a CR elsewhere stays in the text.
// The exception is a final CR with no LF after it, which becomes the last line's end "\r". Input
// ending in a line end yields no empty last line, and empty input yields no lines, so Bytes gives
// back exactly what was parsed.
ProfileImage ProfileImage::Parse(std::string_view bytes) {
    ProfileImage image;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t newline = bytes.find('\n', start);
        Line line;
        if (newline == std::string_view::npos) {
            line.text = std::string(bytes.substr(start));
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r";
            }
            start = bytes.size();
        } else {
            line.text = std::string(bytes.substr(start, newline - start));
            line.end = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = kCrLf;
            }
            start = newline + 1;
        }
        image.m_lines.push_back(std::move(line));
    }
    return image;
}

// Folds A-Z to a-z before mixing each byte in, so names that differ only in the case of ASCII
// letters land in the same bucket.
size_t ProfileImage::NameHash::operator()(std::string_view name) const {
    size_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return hash;
}

// Key lines before the first section belong to none and are skipped. try_emplace keeps only the
// first occurrence of a section name and of a key within it, so the first key wins even across
// repeated sections of one name. Value replacements need no rebuild because they keep the name
// part of the line.
const ProfileImage::Index& ProfileImage::Indexed() const {
    if (m_index.built) return m_index;
    m_index = Index{};
    m_index.built = true;
    Section* section = nullptr;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const LineShape shape = Shape(m_lines[i].text);
        if (shape.kind == LineKind::section)
            section = &m_index.sections.try_emplace(std::string(shape.name), Section{i, {}}).first->second;
        else if (section && shape.kind == LineKind::key)
            section->keys.try_emplace(std::string(shape.name), i);
    }
    return m_index;
}

// A line went in at `at`: the lines after it moved down by one.  key empty:
// a section line; otherwise a key line of section.
void ProfileImage::NoteInserted(size_t at, std::string_view section, std::string_view key) {
    if (!m_index.built) return;
    // Every stored line index at or after the insertion point moves down one: with a line inserted
    // at 5, a header at 5 becomes 6 and a key at 4 stays 4.
    for (auto& [name, entry] : m_index.sections) {
        if (entry.header >= at) ++entry.header;
        for (auto& [keyName, line] : entry.keys)
            if (line >= at) ++line;
    }
    auto found = m_index.sections.find(section);
    // Set inserts a new section's header before its first key, so the section is created only by
    // the header call; the key call then finds it.
    if (found == m_index.sections.end()) found = m_index.sections.try_emplace(std::string(section), Section{at, {}}).first;
    if (!key.empty()) found->second.keys.try_emplace(std::string(key), at);
}

std::optional<size_t> ProfileImage::FindKeyLine(std::string_view section, std::string_view key) const {
    const Index& index = Indexed();
    const auto found = index.sections.find(section);
    if (found == index.sections.end()) return std::nullopt;
    const auto line = found->second.keys.find(key);
    if (line == found->second.keys.end()) return std::nullopt;
    return line->second;
}

// The first header line of the name, even when the name occurs again later.
std::optional<size_t> ProfileImage::FindSectionLine(std::string_view section) const {
    const Index& index = Indexed();
    const auto found = index.sections.find(section);
    if (found == index.sections.end()) return std::nullopt;
    return found->second.header;
}

// The index just after the section's last key line (or its header line), so
// that blank lines and comments before the next section stay where they are.
size_t ProfileImage::EndOfSectionKeys(size_t sectionLine) const {
    size_t end = sectionLine + 1;
    for (size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
        const LineKind kind = Shape(m_lines[i].text).kind;
        if (kind == LineKind::section) break;
        if (kind == LineKind::key) end = i + 1;
    }
    return end;
}

std::optional<std::string> ProfileImage::Find(std::string_view section, std::string_view key) const {
    const std::optional<size_t> line = FindKeyLine(section, key);
    if (!line) return std::nullopt;
    const std::string& text = m_lines[*line].text;
    // Shape is run again on the found line to locate the "=", and the text after it is decoded.
    return DecodeValue(std::string_view(text).substr(Shape(text).valueStart));
}

void ProfileImage::ReplaceValue(Line& line, std::string_view value) {
    // Keeps the name, the "=", the blanks after it and the line end: "Name =  old" becomes "Name =
    // new". Any other text after the old value is replaced along with it.
    size_t keep = Shape(line.text).valueStart;
    while (keep < line.text.size() && (line.text[keep] == ' ' || line.text[keep] == '\t')) ++keep;
    line.text.resize(keep);
    line.text += EncodeValue(value);
}

void ProfileImage::InsertLine(size_t at, std::string text) {
    // Only the last line can lack a line end or end in a lone CR; it gets CR LF so the inserted
    // line does not join it. Inserting after a final "x=1" with no line end gives
    // "x=1\r\nnew\r\n".
    if (at > 0 && (m_lines[at - 1].end.empty() || m_lines[at - 1].end == "\r")) m_lines[at - 1].end = kCrLf;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), std::string(kCrLf)});
}

// FindKeyLine builds the index, so the NoteInserted calls below always update a built index. An
// existing key is edited in place, and a known section gets the key after its last key. Otherwise
// a new header and the key go at the end of the file.
void ProfileImage::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (const std::optional<size_t> line = FindKeyLine(section, key)) {
        ReplaceValue(m_lines[*line], value);
        return;
    }
    std::string keyLine = std::string(key) + "=" + EncodeValue(value);
    if (const std::optional<size_t> header = FindSectionLine(section)) {
        const size_t at = EndOfSectionKeys(*header);
        InsertLine(at, std::move(keyLine));
        NoteInserted(at, section, key);
        return;
    }
    InsertLine(m_lines.size(), "[" + std::string(section) + "]");
    // Each index is taken after its InsertLine, when m_lines.size() - 1 is the line just added.
    NoteInserted(m_lines.size() - 1, section, {});
    InsertLine(m_lines.size(), std::move(keyLine));
    NoteInserted(m_lines.size() - 1, section, key);
}

std::string ProfileImage::Bytes() const {
    std::string bytes;
    // Unedited lines come out with the text and line end they were read with.
    for (const Line& line : m_lines) bytes += line.text + line.end;
    return bytes;
}

// ---------------------------------------------------------------------------
// The images, one per path, and the lock that serialises all access to the
// profile files of one ProfileFiles.

struct Entry {
    // absent means no file: reads give defaults and a write creates the file. unreadable carries
    // its reason in problem, and writes are refused.
    enum class State { absent, readable, unreadable };
    State state = State::absent;
    // Stamp of the file as read, compared by Refresh with the path's current stamp.
    platform::FileStamp stamp;
    // Taken before the file is opened, so it is never later than the read.
    std::chrono::system_clock::time_point takenAt{};
    ProfileImage image;
    std::string problem;  // why the file cannot be read
    int batchDepth = 0;   // open write batches on this file
    bool dirty = false;   // the image holds writes not yet on disk (batch)
    bool createdByBatch = false;  // the file did not exist when the dirty writes began

    // True when the read began more than kSettleTime after the recorded modification. Modified at
    // t and read at t+1s is not settled, so the next Refresh reloads even with an equal stamp;
    // read at t+3s is settled and the image is reused.
    bool Settled() const { return stamp.modified + kSettleTime < takenAt; }
};

}  // namespace

// mutex guards entries and tempNames; every ProfileFile and ProfileBatch built on the same
// ProfileFiles shares this one Store.
struct ProfileFiles::Store {
    explicit Store(platform::HostFiles host) : files(host) {}
    const platform::HostFiles files;
    std::mutex mutex;
    // Keyed by the path string as passed in, so two different spellings of one path get two
    // entries.
    std::map<std::string, Entry> entries;
    std::mt19937_64 tempNames{std::random_device{}()};  // suffixes of temporary files
};

namespace {

using Store = ProfileFiles::Store;

// The state every read failure becomes; WriteString refuses to write over it.
Entry Unreadable(std::string problem) {
    Entry entry;
    entry.state = Entry::State::unreadable;
    entry.problem = std::move(problem);
    return entry;
}

// Reads in 64 KiB chunks until Read returns 0; on a negative count Load drops the bytes read so
// far.
bool ReadAll(platform::File& file, std::string& bytes) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int64_t got = file.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer.data(), static_cast<size_t>(got));
    }
}

// A path that is not a regular file is reported without being opened.
Entry Load(const platform::HostFiles& files, const std::string& path, const platform::FileStamp& pathStamp) {
    if (!pathStamp.regular) return Unreadable(path + " exists but is not a plain file");
    Entry entry;
    entry.takenAt = std::chrono::system_clock::now();
    platform::File file;
    if (Status opened = files.Open(file, path, platform::File::modeRead | platform::File::typeBinary); !opened.ok())
        return Unreadable(opened.message());
    std::string bytes;
    if (!ReadAll(file, bytes)) return Unreadable("cannot read " + path);
    // The stamp of the open handle describes the bytes just read; the path's stamp is the
    // fallback.
    if (!platform::StampOf(file, entry.stamp)) entry.stamp = pathStamp;
    entry.state = Entry::State::readable;
    entry.image = ProfileImage::Parse(bytes);
    return entry;
}

// The image of the file as it is on disk now.  The caller holds the lock.
Entry& Refresh(Store& store, const std::string& path) {
    // operator[] creates an absent Entry the first time a path is seen.
    Entry& entry = store.entries[path];
    // While a batch is open its image is the truth: the file as the batch
    // found it, with the pending writes.  The commit replaces the file with
    // it anyway, so the file is looked at once, not at every key.
    if (entry.dirty || entry.batchDepth > 0) return entry;
    const int batchDepth = entry.batchDepth;
    platform::FileStamp stamp;
    // absent resets the entry, so a later write creates the file. unknown makes it unreadable, so
    // no write replaces a file that may exist. present reloads unless the cached image is
    // readable, has the same stamp and is settled.
    switch (platform::StampOf(store.files, path, stamp)) {
    case platform::Existence::absent:
        entry = Entry{};
        break;
    case platform::Existence::unknown:
        entry = Unreadable("cannot tell whether " + path + " exists");
        break;
    case platform::Existence::present:
        if (entry.state != Entry::State::readable || !(entry.stamp == stamp) || !entry.Settled())
            entry = Load(store.files, path, stamp);
        break;
    }
    entry.batchDepth = batchDepth;
    return entry;
}


// Takes 12 hex digits, low nibble first, from one 64-bit draw, so "a.ini" becomes "a.ini.<12 hex
// digits>.tmp" in the same folder as the file.
std::string TempPathFor(const std::string& path, std::mt19937_64& generator) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) suffix += kHex[bits & 0xF];
    return path + "." + suffix + ".tmp";
}

// The mode is set before any data goes in, and Sync runs before Close so the bytes are on disk
// before the caller renames. The stamp is read from the open temporary file, which becomes the
// file at the path after the rename; when it cannot be read, an empty stamp is stored.
Status WriteTemp(platform::File& temp, const std::string& bytes, unsigned permissions, platform::FileStamp& stamp) {
    if (Status set = platform::SetPermissions(temp, permissions); !set.ok()) return set;
    if (!temp.Write(bytes).ok() || !temp.Sync().ok()) return Status::IoError("cannot write " + temp.HostPath());
    if (!platform::StampOf(temp, stamp)) stamp = {};
    if (!temp.Close().ok()) return Status::IoError("cannot write " + temp.HostPath());
    return Status::OK();
}

// Writes bytes to a temporary file beside path and renames it over path.
Status ReplaceAtomically(Store& store, const std::string& path, const std::string& bytes, unsigned permissions,
                         platform::FileStamp& stamp) {
    const std::string tempPath = TempPathFor(path, store.tempNames);
    platform::File temp;
    if (Status opened = store.files.Open(temp, tempPath,
                                         platform::File::modeWrite | platform::File::modeCreateNew | platform::File::typeBinary);
        !opened.ok())
        return Status::IoError(opened.message());
    Status done = WriteTemp(temp, bytes, permissions, stamp);
    if (done.ok()) {
        if (Status renamed = store.files.RenameReplace(tempPath, path); !renamed.ok()) done = Status::IoError(renamed.message());
    }
    // The new name is on disk too, so a power cut leaves the old file or the
    // new one (the file itself was flushed before the rename).
    if (done.ok()) {
        if (Status synced = store.files.SyncFolderOf(path); !synced.ok()) done = Status::IoError(synced.message());
    }
    // On any failure the temporary file is closed and removed; the file at path has been replaced
    // only if the rename succeeded.
    if (!done.ok()) {
        temp.Close();
        store.files.RemoveFile(tempPath);
    }
    return done;
}

// Why a section, key and value cannot be written as one line each; ok when
// they can.
Status CheckWrite(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasLineEnd = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    // The empty check comes first, so key.front() below is never read on an empty key.
    if (section.empty() || key.empty()) return Status::InvalidArgument("empty section or key name");
    // Each rule keeps the written line parsing back the same way. A "]" would end the section name
    // early, and "=" in a key would move the split. A key starting with "[" or ";" could read as a
    // header or comment, and CR or LF would break the line in two.
    if (section.find(']') != std::string_view::npos) return Status::InvalidArgument("section name holds \"]\"");
    if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return Status::InvalidArgument("key name holds \"=\" or starts with \"[\" or \";\"");
    if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value))
        return Status::InvalidArgument("line end in a name or value");
    return Status::OK();
}

}  // namespace

// ---------------------------------------------------------------------------

bool NamesEqual(std::string_view a, std::string_view b) { return platform::EqualsIgnoringCase(a, b); }

// Strips spaces, tabs and CRs from both ends; a text of blanks only becomes empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// " -42abc" gives -42, while "+5", "-" and "abc" give 0. Digits stop counting once the magnitude
// passes INT_MAX + 1, so "99999999999" gives INT_MAX and "-2147483648" gives INT_MIN exactly.
int LeadingInt(std::string_view text) {
    text = TrimBlanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    long long magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        magnitude = magnitude * 10 + (c - '0');
        // After this break the magnitude is at most ten times INT_MAX + 1 plus 9, far inside long
        // long.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) break;  // clamped below
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

ProfileFiles::ProfileFiles(platform::HostFiles host) : m_store(std::make_unique<Store>(host)) {}
ProfileFiles::~ProfileFiles() = default;

const platform::HostFiles& ProfileFiles::Host() const { return m_store->files; }

// Holds a reference, so files must outlive this ProfileFile.
ProfileFile::ProfileFile(ProfileFiles& files, std::string path) : m_files(files), m_path(std::move(path)) {}

// Names are trimmed first, so " Main " finds [Main]; an empty name finds nothing without taking
// the lock. The decoded value is copied out while the lock is held.
std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (section.empty() || key.empty()) return std::nullopt;
    Store& store = *m_files.m_store;
    std::lock_guard<std::mutex> lock(store.mutex);
    return Refresh(store, m_path).image.Find(section, key);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    std::optional<std::string> value = Find(section, key);
    // A key present with an empty value gives "", not the default.
    return value ? std::move(*value) : std::string(defaultValue);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::optional<std::string> value = Find(section, key);
    // A key holding no leading number gives 0, not the default: "abc" reads as 0.
    return value ? LeadingInt(*value) : defaultValue;
}

Status ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // Names are checked after trimming and the value as given; the path is appended to the
    // message.
    if (Status writable = CheckWrite(section, key, value); !writable.ok())
        return Status::InvalidArgument(writable.message() + " (" + m_path + ")");
    Store& store = *m_files.m_store;
    std::lock_guard<std::mutex> lock(store.mutex);
    Entry& entry = Refresh(store, m_path);
    // A file that could not be read, or whose existence is unknown, is left alone.
    if (entry.state == Entry::State::unreadable) return Status::IoError(entry.problem + "; not replaced");
    const std::optional<std::string> current = entry.image.Find(section, key);
    // Compared with the decoded value, so a file holding x inside quotes is not rewritten for x.
    if (current && *current == value) return Status::OK();
    if (entry.batchDepth > 0) {
        // Set on the first pending write only, while state is still what the batch found, so
        // absent means the file did not exist when its writes began.
        if (!entry.dirty) entry.createdByBatch = entry.state == Entry::State::absent;
        entry.image.Set(section, key, value);
        // Marked readable so that later reads and writes in the batch use the image with the
        // pending value.
        entry.state = Entry::State::readable;
        entry.dirty = true;
        return Status::OK();
    }
    // The edit goes into a copy, so when the replacement fails the cached entry still matches the
    // file on disk.
    Entry written;
    written.image = entry.image;
    written.image.Set(section, key, value);
    written.state = Entry::State::readable;
    // A created file gets kNewFilePermissions; a replaced one keeps the mode recorded when it was
    // read.
    const unsigned permissions = entry.state == Entry::State::absent ? kNewFilePermissions : entry.stamp.permissions;
    written.takenAt = std::chrono::system_clock::now();
    if (Status replaced = ReplaceAtomically(store, m_path, written.image.Bytes(), permissions, written.stamp);
        !replaced.ok())
        return replaced;
    // On success the entry takes the new image and the stamp read from the temporary file.
    entry = std::move(written);
    return Status::OK();
}

}  // namespace pv

namespace pv {

// Refresh runs before the count goes up, so the file is looked at once here; after that, Refresh
// hands back this entry unchanged. Batches on the same path share the entry and the count, and
// only the last Commit writes.
ProfileBatch::ProfileBatch(ProfileFiles& files, std::string path) : m_files(files), m_path(std::move(path)) {
    Store& store = *m_files.m_store;
    std::lock_guard<std::mutex> lock(store.mutex);
    ++Refresh(store, m_path).batchDepth;
}

// The status is dropped here; calling Commit first returns it, and this call then does nothing
// because m_committed is set.
ProfileBatch::~ProfileBatch() { Commit(); }

Status ProfileBatch::Commit() {
    if (m_committed) return Status::OK();
    m_committed = true;
    Store& store = *m_files.m_store;
    std::lock_guard<std::mutex> lock(store.mutex);
    // Taken from the map without Refresh, so the pending image is what gets written.
    Entry& entry = store.entries[m_path];
    if (entry.batchDepth > 0) --entry.batchDepth;
    // An inner batch only lowers the count; nothing is written when no write changed the image.
    if (entry.batchDepth > 0 || !entry.dirty) return Status::OK();
    const unsigned permissions = entry.createdByBatch ? kNewFilePermissions : entry.stamp.permissions;
    platform::FileStamp stamp;
    // Cleared before writing, so either outcome leaves no pending writes. On failure the whole
    // entry is reset, the pending values are lost, and the next Refresh re-reads the file.
    entry.dirty = false;
    if (Status replaced = ReplaceAtomically(store, m_path, entry.image.Bytes(), permissions, stamp); !replaced.ok()) {
        entry = Entry{};  // re-read what is really on disk next time
        return replaced;
    }
    entry.stamp = stamp;
    entry.takenAt = std::chrono::system_clock::now();
    return Status::OK();
}

}  // namespace pv
