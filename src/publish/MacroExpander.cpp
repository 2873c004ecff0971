/*
 * Resolves a macro name to the text a page gets. Value reads the local time once and passes it
 * down. UnsafeValue sends "-RSS" names to FeedValue, and every other name to PlainValue. Value
 * then runs the result through PageValue. PlainValue tries the named-macro table, then the
 * "Filename Chars " and "Link To Alias " forms, and last the audio fields. A name that matches
 * none of them gives nullopt, and ExpandLine writes such a marker back as its own text. m_noAudio,
 * a default-constructed header, stands in when a story has no audio.
 */
#include "publish/MacroExpander.h"

#include <algorithm>
#include <array>

#include "platform/Wildcard.h"
#include "publish/FeedText.h"
#include "publish/MacroPaths.h"
#include "publish/MacroTable.h"
#include "publish/StoryPages.h"
#include "publish/TemplateMarker.h"

namespace pv {

namespace {

constexpr std::string_view kFeedSuffix = "-RSS";
constexpr std::string_view kFilenameChars = "Filename Chars ";
constexpr std::string_view kLinkToAlias = "Link To Alias ";
constexpr std::string_view kAudioPrefix = "AF ";
constexpr std::string_view kPrependedPrefix = "Prepended ";

// The audio fields that the prepended audio's metadata offers.
constexpr std::array<std::string_view, 17> kPrependedFields = {
    "AF Description", "AF Outcue",   "AF LastPlayed", "AF TimesPlayed",  "AF SavedBy",        "AF Category",
    "AF Artist",      "AF StartDate", "AF StopDate",  "AF IntroTime",    "AF OutroTime",      "AF IntroFade",
    "AF OutroFade",   "AF CreationDate", "AF ModificationDate", "AF Length Seconds", "AF Length Milliseconds"};

bool EndsWithFeedSuffix(std::string_view name) {
    // The name must be longer than the suffix, so "-RSS" alone is no feed form. Only the tail,
    // exactly as long as the suffix, goes to NameStartsWith.
    return name.size() > kFeedSuffix.size() &&
           NameStartsWith(name.substr(name.size() - kFeedSuffix.size()), kFeedSuffix);
}

void ReplaceApostrophes(std::string& text) {
    // The search resumes one past the start of the inserted "&lsquo;", which holds no apostrophe,
    // so the loop ends. "it's" becomes "it&lsquo;s".
    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 1))
        text.replace(at, 1, "&lsquo;");
}

bool IsPrependedField(std::string_view field) {
    return std::any_of(kPrependedFields.begin(), kPrependedFields.end(),
                       [field](std::string_view known) { return platform::EqualsIgnoringCase(field, known); });
}

}  // namespace

MacroExpander::MacroExpander(const MacroValues& values, const platform::Clock& clock)
    : m_values(values), m_clock(clock) {}

std::optional<std::string> MacroExpander::Value(std::string_view name) const {
    std::tm now{};
    // One clock read per value, so every date field of one value comes from the same instant.
    platform::Clock::LocalTime(m_clock.NowSeconds(), now);
    std::optional<std::string> value = UnsafeValue(name, now);
    // PageValue is applied last, after the feed conversion or the apostrophe replacement.
    if (value) *value = PageValue(*value);
    return value;
}

// A feed form converts the plain value; the apostrophes of the plain value
// are left to the feed conversion ("&apos;"), so a feed never shows an
// escaped "&lsquo;".
std::optional<std::string> MacroExpander::UnsafeValue(std::string_view name, const std::tm& now) const {
    if (EndsWithFeedSuffix(name)) {
        // "Slug-RSS" becomes FeedValue("Slug") here, and its result is converted for a feed.
        std::optional<std::string> value = FeedValue(name.substr(0, name.size() - kFeedSuffix.size()), now);
        if (value) ConvertForFeed(*value);
        return value;
    }
    std::optional<std::string> value = PlainValue(name, now);
    // The raw check uses the full name, so a raw macro keeps its apostrophes even when conversions
    // are on.
    if (value && m_values.useUnicodeConversions && !IsRawMacro(name)) ReplaceApostrophes(*value);
    return value;
}

std::optional<std::string> MacroExpander::FeedValue(std::string_view name, const std::tm& now) const {
    // A name with a second suffix goes back through UnsafeValue: "Slug-RSS-RSS" is converted for a
    // feed twice.
    if (EndsWithFeedSuffix(name)) return UnsafeValue(name, now);
    return PlainValue(name, now);
}

std::optional<std::string> MacroExpander::PlainValue(std::string_view name, const std::tm& now) const {
    // The named-macro table is checked first, so a table entry wins over the prefixed forms.
    if (const NamedMacro* macro = FindNamedMacro(name)) return macro->value(MacroInputs{m_values, now});
    // Any parameters make the macro; without their comma the value is empty.
    if (name.size() > kFilenameChars.size() && NameStartsWith(name, kFilenameChars))
        return FilenameChars(name.substr(kFilenameChars.size()));
    if (IsLinkToAlias(name)) return LinkToAlias(name.substr(kLinkToAlias.size()));
    return AudioValue(name);
}

bool MacroExpander::IsRawMacro(std::string_view name) {
    const NamedMacro* macro = FindNamedMacro(name);
    // A macro is raw if the table marks it raw or it is a "Link To Alias" form.
    return (macro && macro->raw) || IsLinkToAlias(name);
}

bool MacroExpander::IsLinkToAlias(std::string_view name) {
    return name.size() > kLinkToAlias.size() && NameStartsWith(name, kLinkToAlias);
}

// The story's page under another alias, as a link from the page being
// written; empty when the story has none (yet) in this attempt.
std::string MacroExpander::LinkToAlias(std::string_view alias) const {
    // Without the page list or the current page, the result is an empty string, not nullopt, so
    // the marker is replaced by nothing.
    if (!m_values.storyPages || !m_values.page) return {};
    return m_values.storyPages->LinkFrom(m_values.files, *m_values.page, alias);
}

std::optional<std::string> MacroExpander::AudioValue(std::string_view name) const {
    std::string value;
    if (NameStartsWith(name, kAudioPrefix)) {
        // A missing header is read through m_noAudio; if AfMacroValue does not know the field, the
        // result is nullopt.
        const CAudioFileHeader& audio = m_values.audio ? *m_values.audio : m_noAudio;
        if (audio.AfMacroValue(name, value)) return value;
    } else if (NameStartsWith(name, kPrependedPrefix) && IsPrependedField(name.substr(kPrependedPrefix.size()))) {
        const CAudioFileHeader& audio = m_values.prependedAudio ? *m_values.prependedAudio : m_noAudio;
        // The prefix is removed, so the header is asked for a plain "AF ..." field.
        if (audio.AfMacroValue(name.substr(kPrependedPrefix.size()), value)) return value;
    }
    return std::nullopt;
}

// "first,last" of the output file name; the indices are clamped to the
// name, and a range that ends before it starts is empty.
std::string MacroExpander::FilenameChars(std::string_view parameters) const {
    return CharacterRange(m_values.outputFilename, parameters);
}

std::string MacroExpander::ExpandLine(std::string_view line) const {
    std::string expanded;
    std::string_view rest = line;
    while (const std::optional<FoundMarker> marker = FindMarker(rest)) {
        expanded += marker->before;
        // For a corrupt marker, the text before it is kept, and everything after it is appended
        // unexpanded.
        if (marker->corrupt) {
            rest = marker->after;
            break;
        }
        const std::optional<std::string> value = Value(marker->name);
        // A name that is no macro is written back through MarkerText, so an unknown marker stays
        // in the page.
        expanded += value ? *value : MarkerText(marker->name);
        rest = marker->after;
    }
    expanded += rest;
    return expanded;
}

}  // namespace pv
