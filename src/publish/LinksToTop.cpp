/*
 * Rewrites a story into a copy, with the first link of each of three kinds moved onto fixed lines
 * just after the header. WriteLinksOnTop copies the magic and header lines, blanks the ignored
 * lines, and scans the body once with FindLinks to choose the links. It then seeks back to the
 * body start and copies the body through WithoutMovedLinks. Both passes share one Links array:
 * FindLinks fills it, and WithoutMovedLinks clears each entry as it cuts that link out, so each
 * chosen link is cut at most once.
 */
#include "publish/LinksToTop.h"

#include <array>
#include <string>

#include "publish/StoryLines.h"

namespace pv {

namespace {

constexpr size_t kKinds = 3;
using Links = std::array<std::string, kKinds>;

std::string TypeOf(std::string_view name) {
    const std::string type = LowerExtensionWithoutDot(name);
    // A name without an extension counts as "wav", so a reference "intro" matches any kind whose
    // list holds "wav".
    return type.empty() ? "wav" : type;
}

bool Listed(const std::vector<std::string>& list, const std::string& type) {
    for (const std::string& entry : list)
        if (entry == type) return true;
    return false;
}

bool Complete(const Links& links) {
    for (const std::string& link : links)
        if (link.empty()) return false;
    return true;
}

// The first reference of each kind in the rest of the story.
Links FindLinks(const RouteStoryOptions& route, CFileString& story) {
    Links links;
    // Reading stops once all three kinds are filled, so the scan ends at the last line it needs;
    // the caller seeks back to the body start afterwards.
    for (std::string line; !Complete(links) && story.ReadLine(line);) {
        for (const std::string& name : ReferencesOn(line)) {
            const std::string type = TypeOf(name);
            // One name may fill several kinds when its type is listed for each; a kind that is
            // already filled keeps its earlier reference.
            for (size_t kind = 0; kind < kKinds; ++kind)
                if (links[kind].empty() && Listed(route.m_strLinkExts[kind], type)) links[kind] = "[" + name + "]";
        }
    }
    return links;
}

// The line without the first occurrences of the links still to be moved;
// a link cut out is cleared.  A reference with an empty name ends the walk.
std::string WithoutMovedLinks(const std::string& line, Links& links) {
    std::string kept;
    size_t from = 0;
    for (const LinePiece& piece : SplitStoryLine(line)) {
        if (!piece.reference) continue;
        const std::string_view name = StripBlanks(piece.text);
        // The rest of the line, later links included, is kept as it stands.
        if (name.empty()) break;
        const std::string bracketed = "[" + std::string(name) + "]";
        for (std::string& link : links) {
            if (link != bracketed) continue;
            // The piece's span points into `line`, so its offset is the pointer difference.
            // Example: "a [x] b" with link "[x]" has its span at 2 with size 3, so "a " is kept,
            // `from` becomes 5, and the tail appended later gives "a  b".
            const size_t start = static_cast<size_t>(piece.span.data() - line.data());
            kept.append(line, from, start - from);
            from = start + piece.span.size();
            // Clearing the link means later occurrences of the same name stay where they are.
            link.clear();
            break;
        }
    }
    kept.append(line, from, std::string::npos);
    return kept;
}

}  // namespace

bool WriteLinksOnTop(const RouteStoryOptions& route, int linesToIgnore, CFileString& story, CFileString& copy) {
    bool written = true;
    // The write runs before the &&, so every later line is still attempted, while one failure
    // keeps `written` false.
    const auto writeLine = [&](const std::string& text) { written = copy.WriteText(text + "\n") && written; };

    SkipMagicLine(story);
    const int64_t afterMagic = story.GetPosition();
    std::string line;
    // SkipMagicLine moved the position only if the story has a magic line; that line is read again
    // from the start and copied as it is.
    if (afterMagic > 0) {
        story.SeekToBegin();
        story.ReadLine(line);
        writeLine(line);
    }
    while (HeaderLineFollows(story) && story.ReadLine(line)) writeLine(line);
    // The text of each ignored line is dropped, but an empty line keeps the count, so the three
    // link lines land just where the header and the ignored lines end.
    for (int i = 0; i < linesToIgnore && story.ReadLine(line); ++i) writeLine("");
    const int64_t bodyStart = story.GetPosition();

    Links links = FindLinks(route, story);
    // A kind that found nothing is written as an empty line, so there are always exactly three
    // link lines.
    for (const std::string& link : links) writeLine(link);
    // FindLinks consumed body lines; the body is copied again from its first line.
    story.Seek(bodyStart, CFileString::seekBegin);
    while (story.ReadLine(line)) writeLine(WithoutMovedLinks(line, links));
    return written;
}

}  // namespace pv
