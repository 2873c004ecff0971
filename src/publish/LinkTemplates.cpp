/*
 * Writes the link of each story reference from a link template chosen by the referenced file's
 * type. WriteLink derives the type with ReferenceType and a type-specific name with
 * TypeTemplateName. It tries that template first and the plain link template second through
 * OpenTemplate, which has TemplateFiles locate the file before OpenLinkTemplate loads it from the
 * TemplateCache or rewinds the one already loaded. WriteTemplate copies the template line by line,
 * expanding markers through ConditionalSections and the macros, and falls back to
 * LinkedFilenameValue for the file-name forms.
 */
#include "publish/LinkTemplates.h"

#include <algorithm>

#include "platform/Wildcard.h"
#include "publish/ConditionalSections.h"
#include "publish/MacroPaths.h"
#include "publish/StoryReferences.h"
#include "publish/TemplateMarker.h"

namespace pv {

namespace {

using platform::EqualsIgnoringCase;

// Replaces the link template's extension for references that are not copied: "Link.htm" with type
// ".htm" becomes "Linkhtm.ALT".
constexpr std::string_view kNotCopiedExtension = ".ALT";
// ReferenceType treats anything longer as no extension: ".mpeg" (5 characters) takes the
// extensionless type.
constexpr size_t kLongestType = 4;  // the dot and three letters
constexpr std::string_view kChars = "LinkedFilename Chars ";
// Each minimum is its prefix's length plus two (21 + 2 here, 26 + 2 for the Title form), so a
// range text of at least two characters must follow the prefix.
constexpr size_t kCharsMinimum = 23;
constexpr std::string_view kTitleChars = "LinkedFilenameTitle Chars ";
constexpr size_t kTitleCharsMinimum = 28;

std::string WithoutFolder(std::string_view path) {
    // Either separator counts, so Windows paths and web paths both lose their folder.
    const size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string BeforeLastDot(const std::string& text) {
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string FromLastDot(const std::string& text) {
    // With no dot the whole text is returned, not an empty one, so ExtOnly of "readme" shows
    // "readme".
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(dot);
}

// How the forms of one reference show their separators: a web address
// (with a URL scheme, or a web form such as "www.") keeps "/" in every form,
// the parts cut from it included; any other path takes the separators its
// text calls for.
class Separators {
public:
    // The web test is made once on the whole address, and every form cut from it keeps "/", even a
    // title with no separator left in it.
    explicit Separators(std::string_view address) : m_web(HasUrlScheme(address) || IsWebForm(address)) {}
    std::string operator()(std::string_view text) const {
        if (!m_web) return NormaliseSeparators(text);
        std::string shown(text);
        std::replace(shown.begin(), shown.end(), '\\', '/');
        return shown;
    }

private:
    bool m_web;
};

// The macros of one output: the output itself or the low one.
std::optional<std::string> OutputValue(std::string_view macro, const std::string& output, const Separators& shown) {
    // The folder is cut before the extension, so "a.b/cut.wav" gives "cut", not "a".
    if (EqualsIgnoringCase(macro, "Title")) return shown(BeforeLastDot(WithoutFolder(output)));
    if (EqualsIgnoringCase(macro, "NoPath")) return shown(WithoutFolder(output));
    if (EqualsIgnoringCase(macro, "NoServer")) return shown(RemoveServerPart(output));
    return std::nullopt;
}

}  // namespace

std::string BareName(std::string_view name) {
    const size_t cut = name.find_last_of("\\/");
    // Unlike WithoutFolder, a separator at position 0 alone keeps the whole name: "/x" stays "/x".
    return std::string(cut == std::string_view::npos || cut == 0 ? name : name.substr(cut + 1));
}

std::string ReferenceType(std::string_view name, std::string_view extensionlessType) {
    const std::string bare = BareName(name);
    const size_t dot = bare.rfind('.');
    // Example: "audio/Cut.WAV" gives ".wav"; "notes" and "clip.mpeg" both give extensionlessType.
    if (dot == std::string::npos) return std::string(extensionlessType);
    const std::string type = bare.substr(dot);
    if (type.size() > kLongestType || type.find_first_of("\\/") != std::string::npos)
        return std::string(extensionlessType);
    return platform::AsciiLowered(type);
}

std::string TypeTemplateName(std::string_view linkTemplateName, std::string_view type, bool copied) {
    // find_last_of returns npos with no separator, and npos + 1 wraps to 0, the start of the name.
    const size_t nameStart = linkTemplateName.find_last_of("\\/") + 1;  // 0 without a folder
    const size_t dot = linkTemplateName.rfind('.');
    // A dot inside a folder name ("t.d/Link") is not an extension, so the name yields nothing.
    if (dot == std::string_view::npos || dot < nameStart) return {};
    std::string name(linkTemplateName.substr(0, dot));
    // The type's dot is dropped. With "Link.htm", ".wav" and copied, this gives "Link" + "wav" +
    // ".htm" = "Linkwav.htm".
    name += type.empty() || type.front() != '.' ? type : type.substr(1);
    name += copied ? linkTemplateName.substr(dot) : kNotCopiedExtension;
    return name;
}

std::optional<Location> TypeTemplate(const Location& linkTemplate, std::string_view type, bool copied) {
    const std::string name = TypeTemplateName(linkTemplate.Name(), type, copied);
    // An empty name means the link template has no extension; WriteLink then tries the link
    // template itself.
    if (name.empty()) return std::nullopt;
    return linkTemplate.Folder().Join(name);
}

std::optional<std::string> LinkedFilenameValue(std::string_view name, const LinkedFile& file) {
    // Copied references show only the output's name; other references show the output whole.
    const std::string linked = file.copied ? WithoutFolder(file.output) : file.output;
    // The Chars forms are tested before the plain prefix is cut off, since otherwise " Chars a,b"
    // would be an unknown rest. They pass no text through Separators.
    if (name.size() >= kTitleCharsMinimum && NameStartsWith(name, kTitleChars))
        return CharacterRange(WithoutFolder(file.output), name.substr(kTitleChars.size()));
    if (name.size() >= kCharsMinimum && NameStartsWith(name, kChars))
        return CharacterRange(file.output, name.substr(kChars.size()));
    if (!NameStartsWith(name, "LinkedFilename")) return std::nullopt;
    const std::string_view rest = name.substr(std::string_view("LinkedFilename").size());
    const Separators shown(file.output);
    if (rest.empty()) return shown(linked);
    // Original takes its separator rule from its own text, not from the output's.
    if (EqualsIgnoringCase(rest, "Original")) return Separators(file.original)(file.original);
    if (EqualsIgnoringCase(rest, "NoExt")) return BeforeLastDot(shown(linked));
    if (EqualsIgnoringCase(rest, "ExtOnly")) return FromLastDot(shown(linked));
    // Title, NoPath and NoServer work on the full output whether copied or not.
    if (std::optional<std::string> value = OutputValue(rest, file.output, shown)) return value;
    // A "Lo" suffix selects the low output: "NoPathLo" leaves macro "NoPath", and a bare "Lo"
    // leaves it empty.
    if (rest.size() >= 2 && EqualsIgnoringCase(rest.substr(rest.size() - 2), "Lo")) {
        const std::string_view macro = rest.substr(0, rest.size() - 2);
        // Any other prefix, such as "NoExtLo", is turned down before lowOutput is called, so an
        // unknown name never asks for the low output.
        if (!macro.empty() && !EqualsIgnoringCase(macro, "NoPath") && !EqualsIgnoringCase(macro, "Title") &&
            !EqualsIgnoringCase(macro, "NoServer"))
            return std::nullopt;
        // Without a callback, every Lo form works on an empty text.
        const std::string low = file.lowOutput ? file.lowOutput() : std::string();
        const Separators lowShown(low);
        if (macro.empty()) return lowShown(WithoutFolder(low));
        return OutputValue(macro, low, lowShown);
    }
    return std::nullopt;
}

bool OpenLinkTemplate::Rewind(const Location& where) {
    // The same template loaded again is only sought back to its start; a SeekToBegin result of 0
    // counts as success.
    if (m_open && *m_open == where && m_text) return m_text->SeekToBegin() == 0;
    // Closing first means a failed read leaves nothing open, and Where() must not be used then.
    Close();
    const TemplateCache::Template read = m_cache.Read(where);
    if (read.result != TemplateCache::ReadResult::ok) return false;
    m_text.emplace(read.bytes);
    m_open = where;
    return true;
}

void OpenLinkTemplate::Close() {
    m_text.reset();
    m_open.reset();
}

LinkWriter::LinkWriter(FileAccess& files, Location workingFolder, TemplateCache& cache)
    : m_templates(files, std::move(workingFolder)), m_cache(cache) {}

// The template of that name where the alias keeps its templates, copied
// from the template store first when it is missing there.
bool LinkWriter::OpenTemplate(OpenLinkTemplate& open, const std::optional<Location>& where) {
    // A missing or empty location (a type template name without an extension) fails at once.
    if (!where || where->Empty()) return false;
    m_templates.LocateLinkTemplate(*where);
    // Only a location with no problem after locating is rewound to.
    return where->Problem().ok() && open.Rewind(*where);
}

bool LinkWriter::WriteLink(TemplateFill& fill, OpenLinkTemplate& open, const Location& linkTemplate,
                           const std::string& referenceName) {
    StoryReferences& references = fill.references;
    const ReferenceRecord* record = references.FindOrAdd(referenceName);
    // A reference without a record counts as not copied.
    const bool copied = record && !record->notCopied;
    const std::string type = ReferenceType(referenceName, fill.story.options.extensionlessTemplateExt);
    const std::optional<Location> typeTemplate = TypeTemplate(linkTemplate, type, copied);
    // The plain link template is tried only when the type template could not be opened.
    if (!OpenTemplate(open, typeTemplate) && !OpenTemplate(open, linkTemplate)) {
        // Closing leaves no template open, so the next reference's Rewind reads its template
        // afresh.
        open.Close();
        const Location& shown = typeTemplate ? *typeTemplate : linkTemplate;
        fill.reports.Log("Can't open link template file " + shown.Display() + ". Using an error template instead.");
        fill.output.Write(PageValue("[ " + BareName(referenceName) + "-FileTemplateNotFound ]"));
        fill.output.Write(fill.story.work.lineBreak);
        fill.output.EndLine();
        // The error text stands in for the link, and the copies made for this reference are
        // withdrawn.
        references.WithdrawCopies(referenceName);
        return false;
    }
    WriteTemplate(fill, open, referenceName);
    return true;
}

void LinkWriter::WriteTemplate(TemplateFill& fill, OpenLinkTemplate& open, const std::string& referenceName) {
    StoryReferences& references = fill.references;
    CFileString& file = open.File();
    const Location& shown = open.Where();
    ConditionalSections conditions(fill.story.templateState);
    // Empty text and text inside a suppressed If/Else section are not written.
    const auto write = [&](std::string_view text) {
        if (!text.empty() && !conditions.Suppressed()) fill.output.Write(text);
    };
    std::optional<LinkedFile> linked;
    for (std::string line; file.ReadLine(line);) {
        std::string_view rest = line;
        while (const std::optional<FoundMarker> marker = FindMarker(rest)) {
            write(marker->before);
            if (marker->corrupt) {
                fill.reports.Log("Corrupt macro definition in TextLinkTemplate file " + shown.Display() + ".");
                rest = marker->after.substr(kMarkerOpener.size());
                break;
            }
            rest = marker->after;
            // The first marker resolves the reference: its transfer, and the
            // header the "AF" macros show.
            if (!linked) {
                // The reference is resolved on the first marker only, so a template without
                // markers never calls Output and never reaches NoteLinkWritten.
                linked.emplace();
                linked->original = referenceName;
                linked->output = references.Output(referenceName);
                const ReferenceRecord* record = references.Find(referenceName);
                linked->copied = record && !record->notCopied;
                // The lambda holds references to locals of this call; linked never outlives it.
                linked->lowOutput = [&references, &referenceName] { return references.LowOutput(referenceName); };
            }
            std::optional<std::string> value;
            // A misplaced If/Else/EndIf goes to Fatal, but the rest of the template is still
            // processed here.
            if (Status misplaced = conditions.ExpandMacro(marker->name, fill.macros, value); !misplaced.ok())
                fill.reports.Fatal(misplaced);
            // Ordinary macros take precedence over LinkedFilename names; only the file-name values
            // pass through PageValue.
            if (value) {
                write(*value);
            } else if (const std::optional<std::string> fileValue = LinkedFilenameValue(marker->name, *linked)) {
                write(PageValue(*fileValue));
            } else {
                fill.reports.Log("Unrecognized macro name in text link template file " + shown.Display() + ".");
            }
        }
        write(rest);
        // A line inside a suppressed section ends no output line, so suppressed sections leave no
        // blank lines.
        if (!conditions.Suppressed()) fill.output.EndLine();
    }
    // Only a link whose reference was resolved by a marker is noted as written.
    if (linked) references.NoteLinkWritten(referenceName);
}

}  // namespace pv
