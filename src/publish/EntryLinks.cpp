/*
 * Builds and reads the comment lines that record which linked-file copies an entry's links
 * produced. It then decides from those lines which files a dropped entry takes along.
 * EntryLinkLines turns the copies recorded since a mark into one line per distinct
 * storage-relative name. EntryLinkedFiles reads an entry's lines back and keeps a noted name only
 * when the entry also names it in brackets, either whole or as its bare file name. All matching
 * uses one normalised form, so differences in case or separator style never split a name.
 */
#include "publish/EntryLinks.h"

#include <algorithm>
#include <set>

#include "platform/Wildcard.h"
#include "publish/LinkedFilePurge.h"
#include "publish/StoryLines.h"
#include "publish/StoryReferences.h"
#include "publish/TemplateMarker.h"

namespace pv {

namespace {

constexpr std::string_view kLinkedPrefix = "<!--Quillmark Entry Linked ";

// The name in the one form names are compared in: "/" separators, lower case.
std::string Comparable(std::string_view name) {
    std::string text = platform::AsciiLowered(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string WithoutFolder(const std::string& name) {
    // Called on a Comparable form, so only "/" needs looking for: "sub/x.wav" gives "x.wav".
    const size_t cut = name.find_last_of('/');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The name a "Linked" line notes, or empty.
std::string NotedName(std::string_view line) {
    line = StripBlanks(line);
    // The shortest line that can note a name is the prefix and closer with nothing between, and
    // that still yields an empty name after stripping.
    const size_t framing = kLinkedPrefix.size() + kMarkerCloser.size();
    if (line.size() < framing || line.substr(0, kLinkedPrefix.size()) != kLinkedPrefix ||
        line.substr(line.size() - kMarkerCloser.size()) != kMarkerCloser)
        return {};
    return std::string(StripBlanks(line.substr(kLinkedPrefix.size(), line.size() - framing)));
}

}  // namespace

bool IsEntryLinkLine(std::string_view line) { return !NotedName(line).empty(); }

std::vector<std::string> EntryLinkLines(const TemplateFill& fill, size_t mark) {
    const std::vector<Location>& copies = fill.references.LinkedCopies();
    const Location storage = StorageFolderOf(fill.story);
    std::vector<std::string> lines;
    std::set<std::string> noted;
    for (size_t i = mark; i < copies.size(); ++i) {
        const std::optional<std::string> name = NameInFolder(storage, copies[i]);
        // A copy outside the storage folder gives no name. A name already noted in any case or
        // separator form is skipped, so "A\x.wav" after "a/x.wav" adds no second line.
        if (!name || !noted.insert(Comparable(*name)).second) continue;
        lines.push_back(std::string(kLinkedPrefix) + PageValue(*name) + std::string(kMarkerCloser));
    }
    return lines;
}

std::vector<std::string> EntryLinkedFiles(const std::vector<std::string>& lines) {
    std::vector<std::string> noted;
    std::set<std::string> bracketed;
    for (const std::string& line : lines) {
        if (std::string name = NotedName(line); !name.empty()) {
            noted.push_back(std::move(name));
            continue;
        }
        // Every bracketed span on a line that notes nothing counts. An unclosed "[" ends the scan
        // of that line.
        for (size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
            const size_t close = line.find(']', open + 1);
            if (close == std::string::npos) break;
            const std::string_view name = StripBlanks(std::string_view(line).substr(open + 1, close - open - 1));
            if (!name.empty()) bracketed.insert(Comparable(name));
        }
    }
    std::vector<std::string> files;
    for (const std::string& name : noted) {
        const std::string form = Comparable(name);
        // A bracketed bare name also matches a noted name with folders, so "[x.wav]" keeps
        // "sub/x.wav".
        if (bracketed.count(form) || bracketed.count(WithoutFolder(form))) files.push_back(name);
    }
    return files;
}

}  // namespace pv
