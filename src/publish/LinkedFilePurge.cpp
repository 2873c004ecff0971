/*
 * Deletes a page and, down to a given depth, the files its bracketed references name below the
 * same folder. PurgeFile records each path, lower-cased, in m_visited before anything else, so
 * cycles end. It leaves absent files alone and keeps files that any KeepLinkedBy text still
 * mentions. For a page it reads the references through ReferencesOf, resolves each with
 * LinkedFileIn and recurses, then removes the file itself. Spare and KeepLinkedBy take effect only
 * when called before PurgeFile. The free helpers compare paths without regard to case, with "/"
 * separators.
 */
#include "publish/LinkedFilePurge.h"

#include "platform/Wildcard.h"
#include "publish/StoryLines.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr unsigned kReadMode = platform::File::modeRead | platform::File::shareDenyNone;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The extension from the last dot decides, without regard to case: "Page.HTM" counts as a page,
// "notes" does not.
bool IsPage(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    for (const std::string_view page : {".txt", ".htm", ".html", ".php", ".asp", ".aspx"})
        if (platform::EqualsIgnoringCase(extension, page)) return true;
    return false;
}

// Characters that may stand next to each other within one file name.
bool IsNameCharacter(char c) {
    // Bytes of 0x80 and above count as name characters, so a name is never split inside a
    // non-ASCII character.
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || byte >= 0x80 ||
           c == '_' || c == '-' || c == '.' || c == '~' || c == '+';
}

// The path in one form for comparing: "/" separators, lower case.
std::string Comparable(std::string_view path) {
    std::string text = platform::AsciiLowered(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

}  // namespace

std::optional<std::string> NameInFolder(const Location& folder, const Location& file) {
    if (folder.Empty() || file.Empty() || !folder.Problem().ok() || !file.Problem().ok()) return std::nullopt;
    std::string top = Comparable(folder.Path());
    // The trailing "/" keeps "/site/a" from matching "/site/ab/x". Folder "/Site" with file
    // "/site/Audio/Cut.wav" gives "Audio/Cut.wav", in the file path's own case.
    if (!top.empty() && top.back() != '/') top += '/';
    const std::string path = Comparable(file.Path());
    // The path must be longer than the folder, so the folder itself yields nothing.
    if (path.size() <= top.size() || path.compare(0, top.size(), top) != 0) return std::nullopt;
    return file.Path().substr(top.size());
}

bool MentionsFileName(std::string_view text, std::string_view name) {
    if (name.empty()) return false;
    const std::string haystack = platform::AsciiLowered(text), needle = platform::AsciiLowered(name);
    // Searching again from at + 1 finds every occurrence. In "00041_cut.wav cut.wav" the first
    // hit, after "_", is turned down and the second, after a space, is accepted.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        const size_t end = at + needle.size();
        const bool startsName = at == 0 || !IsNameCharacter(haystack[at - 1]);
        const bool endsName = end == haystack.size() || !IsNameCharacter(haystack[end]);
        if (startsName && endsName) return true;
    }
    return false;
}

Location StorageFolderOf(const StoryFileRecord& story) {
    Location folder = story.work.storagePath;
    const StoryFileRecord::AliasOptions& options = story.options;
    // The alias's user is added only when the server folder names none itself.
    if (folder.IsFtp() && !folder.HasCredentials() && !options.userId.empty())
        folder = folder.WithUser(options.userId, options.password);
    if (!folder.Empty() && !folder.IsFolder()) folder = folder.AsFolder();
    return folder;
}

std::optional<Location> LinkedFileIn(const Location& folder, std::string_view name) {
    if (folder.Empty() || !folder.Problem().ok()) return std::nullopt;
    // Relative, and a file: no separator first or last, no drive, no scheme.
    if (name.empty() || IsSeparator(name.front()) || IsSeparator(name.back()) ||
        name.find(':') != std::string_view::npos)
        return std::nullopt;
    // Empty and "." components are skipped. Earlier components become subfolders and the last one
    // is joined as a file, and each step must leave the location without a problem.
    Location at = folder;
    while (!name.empty()) {
        const size_t cut = name.find_first_of("\\/");
        const std::string_view part = name.substr(0, cut);
        name = cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        at = name.empty() ? at.Join(part) : at.Subfolder(part);
        if (!at.Problem().ok()) return std::nullopt;
    }
    // A name that ends on a folder, such as "a/.", names no file and gives nothing.
    if (at.IsFolder()) return std::nullopt;
    return at;
}

LinkedFilePurge::LinkedFilePurge(FileAccess& files, StoryReports& reports, std::string user, std::string password)
    : m_files(files), m_reports(reports), m_user(std::move(user)), m_password(std::move(password)) {}

std::set<std::string> LinkedFilePurge::ReferencesOf(const Location& page) {
    std::set<std::string> names;
    CFTPFile file(m_files);
    file.SetCredentials(m_user, m_password);
    // An unreadable page yields no names, so none of its links are followed.
    if (!file.Open(page, kReadMode)) return names;
    for (std::string line; file.ReadLine(line);)
        for (std::string& name : ReferencesOn(line)) names.insert(std::move(name));
    file.Close();
    return names;
}

// A file already visited is passed over, so the walk never reaches it.
void LinkedFilePurge::Spare(const Location& file) { m_visited.insert(platform::AsciiLowered(file.Path())); }

bool LinkedFilePurge::StillLinked(const Location& file) const {
    const std::string name = file.Name();
    for (const std::string& text : m_linkedBy)
        if (MentionsFileName(text, name)) return true;
    return false;
}

bool LinkedFilePurge::PurgeFile(const Location& file, int depth) {
    if (!file.Problem().ok()) return false;
    // A path already visited, or one passed to Spare, returns true without being touched again.
    if (!m_visited.insert(platform::AsciiLowered(file.Path())).second) return true;
    CFTPFile remover(m_files);
    remover.SetCredentials(m_user, m_password);
    const platform::Existence before = remover.ExistState(file);
    if (before == platform::Existence::absent) return true;
    // A file still mentioned is only noted, and a page among such files is not entered.
    if (StillLinked(file)) {
        m_reports.Note("Not deleting " + file.Display() + ": the page still links it.");
        return true;
    }
    // At depth 0 only the file itself is removed; each level of links lowers the depth by one.
    if (depth > 0 && IsPage(file.Name())) {
        const Location folder = file.Folder();
        for (const std::string& name : ReferencesOf(file)) {
            const std::optional<Location> linked = LinkedFileIn(folder, name);
            // A page naming itself is not entered again.
            if (linked && linked->Path() != file.Path()) PurgeFile(*linked, depth - 1);
        }
    }
    // A Remove result of 0 means success; linked files have already been handled by this point.
    if (remover.Remove(file) == 0) return true;
    m_reports.Log("Cannot delete " + file.Display() + ". " + remover.ErrorText());
    return false;
}

void LinkedFilePurge::PurgeName(const Location& folder, std::string_view name, int depth) {
    // A name that does not resolve below the folder is passed over without a report.
    if (const std::optional<Location> linked = LinkedFileIn(folder, name)) PurgeFile(*linked, depth);
}

}  // namespace pv
