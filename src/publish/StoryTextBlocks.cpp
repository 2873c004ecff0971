/*
 * Writes a story's text into a page or feed being filled. Both public blocks move the story reader
 * past its header, ignored lines and optional link lines, then share WriteBody. WriteBody walks
 * the remaining lines and splits each into text pieces and references. Text pieces are converted
 * (apostrophes, blank runs, feed escaping) and pass through PageValue, while references go to the
 * LinkWriter, where a linked .wav may add an archive audio row. The first body written by an
 * instance also deletes the working folder's format list.
 */
#include "publish/StoryTextBlocks.h"

#include "publish/FeedText.h"
#include "publish/StoryLines.h"
#include "publish/StoryReferences.h"
#include "publish/TemplateMarker.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr std::string_view kNbsp = "&nbsp;";
constexpr int kScriptLines = 6;
constexpr int kLinkLines = 3;

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

std::string_view WithoutTrailingWhiteSpace(std::string_view text) {
    // Dropping trailing blanks, tabs and line ends lets a separator line followed by stray
    // whitespace or a carriage return still match.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

void ReplaceApostrophes(std::string& text) {
    // Searching on from at + 1 is enough, as the replacement text holds no apostrophe.
    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 1))
        text.replace(at, 1, "&lsquo;");
}

// Each blank of a run of three or more becomes the blank text.
void ReplaceBlankRuns(std::string& text, const std::string& blank) {
    std::string replaced;
    replaced.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && text[end] == ' ') ++end;
        if (end == at) {
            replaced += text[at++];
            continue;
        }
        const size_t run = end - at;
        // Runs of one or two blanks stay as they are: "a  b" keeps its two blanks, while "a   b"
        // gets three blank texts.
        for (size_t i = 0; i < run; ++i) replaced += run >= 3 ? blank : std::string(" ");
        at = end;
    }
    text = std::move(replaced);
}

// A line the story shows as it is (header lines, link lines on top).
std::string AsIs(const std::string& line, bool feed) {
    std::string text = line;
    // The feed conversion comes first, and PageValue applies to feed and page alike.
    if (feed) ConvertPlainTextForFeed(text);
    return PageValue(text);
}

// The line break of the page; in a feed it is text, as everything else
// there: "<BR>" is written "&lt;BR&gt;" (the alias's eol under rss comes
// escaped already and stays so).
std::string LineBreak(const StoryFileRecord::WorkValues& work, bool feed) {
    return feed ? MarkupForFeed(work.lineBreak) : work.lineBreak;
}

// Past the script that follows a link between two separators: up to six
// lines up to and with the closing separator.  Without one the story goes
// on right after the link line.
void SkipScriptAfterLink(CFileString& story) {
    const int64_t afterLink = story.GetPosition();
    std::string line;
    for (int read = 0; read < kScriptLines && story.ReadLine(line); ++read)
        if (WithoutTrailingWhiteSpace(line) == kSeparatorLine) return;
    // After six lines without a separator, or at the end of the story, the reader goes back to
    // just after the link line, so none of those lines is dropped.
    story.Seek(afterLink, CFileString::seekBegin);
}

bool ArchivesAudio(const StoryFileRecord& story) {
    // An audio row applies only with a database, and only when the alias neither replaces nor
    // modifies a file.
    return story.options.HasDatabase() && !story.options.replaceFile && !story.options.modifyFile;
}

// The cut as the page names it: the published copy, as the LinkedFilename
// macro writes it (its output known once the link is written).
std::string LinkedName(StoryReferences& references, const std::string& reference) {
    const ReferenceRecord* record = references.Find(reference);
    // The third field is true only for a known reference whose record is not flagged notCopied.
    const LinkedFile file{reference, references.Output(reference), record && !record->notCopied, {}};
    // When the macro gives no value, the raw reference name stands in.
    return LinkedFilenameValue("LinkedFilename", file).value_or(reference);
}

}  // namespace

StoryTextBlocks::StoryTextBlocks(FileAccess& files, Location workingFolder, const StoryOptions& options,
                                 LinkWriter& links)
    : m_files(files),
      m_workingFolder(std::move(workingFolder)),
      m_linesToIgnore(options.linesToIgnoreOnTopOfStory),
      m_useUnicodeConversions(options.useUnicodeConversions),
      m_links(links) {}

void StoryTextBlocks::SkipIgnoredLines(CFileString& story) {
    std::string line;
    // Ends early when the story runs out; a zero or negative count skips nothing.
    for (int i = 0; i < m_linesToIgnore && story.ReadLine(line); ++i) {
    }
}

Status StoryTextBlocks::WriteTextFileBlock(TemplateFill& fill, const Location& linkTemplate, bool feedMode) {
    CFileString& story = fill.storyText;
    const StoryFileRecord::WorkValues& work = fill.story.work;
    const bool feed = feedMode || work.feed;
    const std::string lineBreak = LineBreak(work, feed);
    SkipMagicLine(story);
    std::string line;
    // The check comes before each read, so the loop ends at the first line HeaderLineFollows
    // rejects or at the end of the story.
    while (HeaderLineFollows(story) && story.ReadLine(line)) {
        fill.output.Write(AsIs(line, feed));
        fill.output.WriteLine(lineBreak);
    }
    SkipIgnoredLines(story);
    if (fill.story.options.moveFirstLinksToTop) {
        for (int i = 0; i < kLinkLines && story.ReadLine(line); ++i) {
            // Empty link lines get the same optional blank as empty body lines.
            if (line.empty() && work.addSpaceToBlankLines) fill.output.Write(" ");
            fill.output.Write(AsIs(line, feed));
            fill.output.WriteLine(lineBreak);
        }
    }
    return WriteBody(fill, linkTemplate, feedMode);
}

Status StoryTextBlocks::WriteStoryBlock(TemplateFill& fill, const Location& linkTemplate, bool feedMode) {
    CFileString& story = fill.storyText;
    SkipStoryHeader(story);
    SkipIgnoredLines(story);
    if (fill.story.options.moveFirstLinksToTop) {
        std::string line;
        // The link lines are read and discarded here so that the body starts after them, as it
        // does in the TextFile block.
        for (int i = 0; i < kLinkLines && story.ReadLine(line); ++i) {
        }
    }
    return WriteBody(fill, linkTemplate, feedMode);
}

// The list is rebuilt on its next use, so one left by an older run (or
// another program) never outlives the first story.
void StoryTextBlocks::ForgetFormatList() {
    // The flag limits the check and delete to the first body this object writes.
    if (m_formatListForgotten) return;
    m_formatListForgotten = true;
    CFTPFile file(m_files);
    const Location list = m_workingFolder.Below("Pressvane\\Format.dat");
    if (file.ExistState(list) == platform::Existence::present) file.Remove(list);
}

Status StoryTextBlocks::WriteBody(TemplateFill& fill, const Location& linkTemplate, bool feedMode) {
    ForgetFormatList();
    CFileString& story = fill.storyText;
    const StoryFileRecord::WorkValues& work = fill.story.work;
    const bool feed = feedMode || work.feed;
    const std::string lineBreak = LineBreak(work, feed);
    // conversion carries across lines: a line starting "<pre>" turns blank conversion off for
    // every later line until one starting "</pre>".
    bool conversion = true;
    // One OpenLinkTemplate, built from the link writer's cache, is shared by every reference in
    // this body.
    OpenLinkTemplate open(m_links.Cache());
    for (std::string line; story.ReadLine(line);) {
        if (line.empty()) {
            if (work.addSpaceToBlankLines) fill.output.Write(" ");
            fill.output.WriteLine(lineBreak);
            continue;
        }
        if (line == kSeparatorLine) {
            // A separator as the last line ends the body; otherwise the line after it is written
            // like any other, once any script behind a link has been skipped.
            if (!story.ReadLine(line)) break;
            if (StartsWith(line, "[")) SkipScriptAfterLink(story);
        }
        // The switch happens before the line is written, so the "<pre>" line itself is already
        // unconverted and the "</pre>" line converted.
        if (StartsWith(line, "<pre>")) conversion = false;
        else if (StartsWith(line, "</pre>")) conversion = true;
        WriteLine(fill, open, linkTemplate, line, feed, conversion);
        fill.output.WriteLine(lineBreak);
    }
    return Status::OK();
}

void StoryTextBlocks::WriteLine(TemplateFill& fill, OpenLinkTemplate& open, const Location& linkTemplate,
                                const std::string& line, bool feed, bool conversion) {
    for (const LinePiece& piece : SplitStoryLine(line)) {
        // Blanks around a reference name are stripped first; a name that is then empty writes
        // nothing.
        if (piece.reference) WriteReference(fill, open, linkTemplate, StripBlanks(piece.text));
        else WriteText(fill, piece.text, feed, conversion);
    }
}

void StoryTextBlocks::WriteText(TemplateFill& fill, std::string_view piece, bool feed, bool conversion) {
    const StoryFileRecord::WorkValues& work = fill.story.work;
    std::string text(piece);
    // Tested before any replacement, so only a piece that itself begins with "&nbsp;" takes the
    // converted-text feed path.
    const bool convertedBefore = StartsWith(text, kNbsp);
    if (m_useUnicodeConversions) ReplaceApostrophes(text);
    // With blank "&nbsp;" and conversion on, "a   b" becomes "a&nbsp;&nbsp;&nbsp;b"; blankOverride
    // forces this even inside <pre> or with a single-blank text.
    if ((conversion && work.blank != " ") || work.blankOverride) ReplaceBlankRuns(text, work.blank);
    if (feed) {
        if (convertedBefore) ConvertedTextForFeed(text);
        else ConvertPlainTextForFeed(text);
    }
    fill.output.Write(PageValue(text));
}

void StoryTextBlocks::WriteReference(TemplateFill& fill, OpenLinkTemplate& open, const Location& linkTemplate,
                                     std::string_view name) {
    if (name.empty()) return;
    const std::string reference(name);
    fill.references.ClearAttachmentHeader();
    const bool audio = LowerExtension(reference) == ".wav";
    const bool linked = m_links.WriteLink(fill, open, linkTemplate, reference);
    // The audio row needs a written link, a .wav extension and an archiving alias, and it names
    // the published copy rather than the story's reference.
    if (linked && audio && ArchivesAudio(fill.story))
        fill.references.NoteAudioRow(LinkedName(fill.references, reference));
}

}  // namespace pv
