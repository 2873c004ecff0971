/*
 * Records, in a note file beside a story's text, which aliases have published that story, each
 * with the further fields given for it. The note's first line is the key "story", a tab and a
 * fingerprint of the story's bytes and its descriptor file. Load keeps the note's lines only when
 * that header matches this story, so a note left by another story of the same name is set aside.
 * Has, AddedBy and Add work from what Load last read, and Add keeps that in step with the file.
 * Add either appends one line or writes the whole note again.
 */
#include "publish/PublishedAliasNote.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Wildcard.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr const char* kHeaderKey = "story";
constexpr const char* kLineEnd = "\r\n";
// A note lists a few aliases; anything larger is not one of ours.
constexpr int64_t kMaxNoteBytes = 64 * 1024;

// Empty fields are kept ("a\t\tb" gives "a", "", "b"), and a line without a tab gives one part, so
// front() always exists for Has and AddedBy.
std::vector<std::string> SplitAtTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// FNV-1a, 64 bits, carried on from hash: enough to tell two stories of one
// name apart.
constexpr uint64_t kHashStart = 14695981039346656037ull;

// Each byte goes through unsigned char so bytes above 127 are not sign-extended; the product wraps
// modulo 2^64.
uint64_t HashOn(uint64_t hash, const char* bytes, int64_t count) {
    for (int64_t n = 0; n < count; ++n) {
        hash ^= static_cast<unsigned char>(bytes[n]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// {"a", "b"} gives "a\tb\r\n"; a field holding a tab or CR LF would read back as other fields or
// lines.
std::string LineOf(const std::vector<std::string>& entry) {
    std::string line;
    for (size_t n = 0; n < entry.size(); ++n) line += (n == 0 ? "" : "\t") + entry[n];
    return line + kLineEnd;
}

}  // namespace

PublishedAliasNote::PublishedAliasNote(FileAccess& files, Location note, std::function<std::string()> fingerprint)
    : m_files(files), m_note(std::move(note)), m_makeFingerprint(std::move(fingerprint)) {}

// Only the last extension is replaced: "a.b.txt" becomes "a.b" plus kExtension, and a name without
// a dot gets kExtension appended.
Location PublishedAliasNote::For(const Location& storyText) {
    const std::string name = storyText.Name();
    const size_t dot = name.rfind('.');
    return storyText.Folder().Join((dot == std::string::npos ? name : name.substr(0, dot)) + kExtension);
}

// The story is read by offset from 0, whatever its current position. A descriptor that is absent
// or cannot be opened adds no bytes and a size of 0. The text is 16 hex digits and the two sizes,
// at most 58 characters.
std::string PublishedAliasNote::StoryFingerprint(CFileString& openStory, FileAccess& files,
                                                 const Location& descriptor) {
    uint64_t hash = kHashStart;
    char buffer[8192];
    int64_t storySize = 0;
    for (int64_t n; (n = openStory.ReadAt(storySize, buffer, sizeof buffer)) > 0; storySize += n)
        hash = HashOn(hash, buffer, n);
    int64_t descriptorSize = 0;
    CFTPFile file(files);
    if (file.ExistState(descriptor) == platform::Existence::present &&
        file.Open(descriptor, platform::File::modeRead | platform::File::shareDenyWrite)) {
        for (int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0; descriptorSize += n) hash = HashOn(hash, buffer, n);
        file.Close();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%016llx %lld %lld", static_cast<unsigned long long>(hash),
                  static_cast<long long>(storySize), static_cast<long long>(descriptorSize));
    return text;
}

// The function runs at most once per note, on first use, and its result is kept for every later
// header.
const std::string& PublishedAliasNote::Fingerprint() {
    if (!m_fingerprintMade) {
        m_fingerprint = m_makeFingerprint ? m_makeFingerprint() : std::string();
        m_fingerprintMade = true;
    }
    return m_fingerprint;
}

std::string PublishedAliasNote::HeaderLine() { return std::string(kHeaderKey) + "\t" + Fingerprint(); }

// Text after the last CR LF is dropped: "a\r\nb" gives only "a".
std::vector<std::string> PublishedAliasNote::CompleteLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(kLineEnd, start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The state is reset first, so any early return leaves an empty note that is not ours.
void PublishedAliasNote::Load() {
    m_lines.clear();
    m_ours = false;
    CFTPFile file(m_files);
    // Anything not known to be absent counts as existing, so Add rewrites it rather than trusting
    // it.
    m_exists = file.ExistState(m_note) != platform::Existence::absent;
    if (!m_exists || !file.Open(m_note, platform::File::modeRead | platform::File::shareDenyWrite)) return;
    std::string text(static_cast<size_t>(kMaxNoteBytes), '\0');
    const int64_t read = file.Read(text.data(), kMaxNoteBytes);
    // A read that fills all 64 KiB may have been cut off, so such a note is not used.
    const bool whole = !file.ReadFailed() && read >= 0 && read < kMaxNoteBytes;
    file.Close();
    if (!whole) return;
    text.resize(static_cast<size_t>(read));
    const std::vector<std::string> lines = CompleteLines(text);
    if (lines.empty() || lines.front() != HeaderLine()) return;
    // A line cut short by a killed writer is not read, and the next write
    // puts the whole note anew rather than behind it.
    m_ours = text.ends_with(kLineEnd);
    // Blank lines are skipped.
    for (size_t n = 1; n < lines.size(); ++n)
        if (!lines[n].empty()) m_lines.push_back(SplitAtTabs(lines[n]));
}

bool PublishedAliasNote::Has(const std::string& alias) const {
    return std::any_of(m_lines.begin(), m_lines.end(), [&alias](const std::vector<std::string>& line) {
        // Aliases match regardless of case.
        return platform::EqualsIgnoringCase(line.front(), alias);
    });
}

std::vector<std::string> PublishedAliasNote::AddedBy(const std::string& alias) const {
    for (const auto& line : m_lines)
        if (platform::EqualsIgnoringCase(line.front(), alias)) return {line.begin() + 1, line.end()};
    return {};
}

// One write: appended to a note of this story, or (no note yet, one left by
// another story, or one whose last write failed) the whole note anew.
Status PublishedAliasNote::Add(const std::string& alias, const std::vector<std::string>& added) {
    std::vector<std::string> entry{alias};
    entry.insert(entry.end(), added.begin(), added.end());
    // Appending is allowed only when the last Load or Add saw the whole note under this story's
    // header.
    const bool append = m_exists && m_ours;
    std::string bytes;
    if (!append) {
        bytes = HeaderLine() + kLineEnd;
        for (const auto& earlier : m_lines) bytes += LineOf(earlier);
    }
    bytes += LineOf(entry);
    const unsigned mode = platform::File::modeWrite | platform::File::modeCreate |
                          (append ? platform::File::modeNoTruncate | platform::File::modeAppend : 0u);
    CFTPFile file(m_files);
    const Status opened = file.OpenFile(m_note, mode);
    bool written = opened.ok() && file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Close runs even after a failed write, and its result counts as well.
    written = file.Close() && written;
    if (!written) {
        m_exists = true;  // as far as we know: a part of it may be there
        m_ours = false;   // written whole next time
        return Status::IoError("Unable to note in " + m_note.Display() + " that alias " + alias +
                               " has published the story.")
            .WithDetail(opened.ok() ? file.ErrorText() : opened.message());
    }
    m_exists = m_ours = true;
    m_lines.push_back(std::move(entry));
    return Status::OK();
}

}  // namespace pv
