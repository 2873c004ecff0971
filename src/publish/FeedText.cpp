/*
 * Rewrites Windows-1252 text so that it can sit in an XML news feed. ConvertForFeed picks one of
 * two paths by whether the text begins with "&nbsp;". On the plain path every special byte is
 * replaced. On the converted path each reference is found by ReferenceAt, judged by FitReference
 * and kept, renumbered or escaped inside Fit. Both paths end by collapsing runs of blanks,
 * underscores and hyphens. MarkupForFeed uses Fit alone, escaping angle brackets and shrinking
 * nothing.
 */
#include "publish/FeedText.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace pv {

namespace {

constexpr std::string_view kNbsp = "&nbsp;";
constexpr std::string_view kApostropheReplacement = "&lsquo;";
constexpr std::string_view kLeftSingleQuote = "&#8216;";

// Pairs an HTML entity name with the code point that its numeric reference is written with.
struct NamedCharacter {
    std::string_view name;
    uint32_t codePoint;
};

// The HTML 4.01 names of the characters a Windows-1252 text can hold, which
// XML does not know: the Latin-1 code points 160 to 255 and the characters
// of 128 to 159.
constexpr NamedCharacter kHtmlNames[] = {
    {"nbsp", 160},    {"iexcl", 161},  {"cent", 162},    {"pound", 163},  {"curren", 164}, {"yen", 165},
    {"brvbar", 166},  {"sect", 167},   {"uml", 168},     {"copy", 169},   {"ordf", 170},   {"laquo", 171},
    {"not", 172},     {"shy", 173},    {"reg", 174},     {"macr", 175},   {"deg", 176},    {"plusmn", 177},
    {"sup2", 178},    {"sup3", 179},   {"acute", 180},   {"micro", 181},  {"para", 182},   {"middot", 183},
    {"cedil", 184},   {"sup1", 185},   {"ordm", 186},    {"raquo", 187},  {"frac14", 188}, {"frac12", 189},
    {"frac34", 190},  {"iquest", 191}, {"Agrave", 192},  {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195},
    {"Auml", 196},    {"Aring", 197},  {"AElig", 198},   {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201},
    {"Ecirc", 202},   {"Euml", 203},   {"Igrave", 204},  {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},
    {"ETH", 208},     {"Ntilde", 209}, {"Ograve", 210},  {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213},
    {"Ouml", 214},    {"times", 215},  {"Oslash", 216},  {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},
    {"Uuml", 220},    {"Yacute", 221}, {"THORN", 222},   {"szlig", 223},  {"agrave", 224}, {"aacute", 225},
    {"acirc", 226},   {"atilde", 227}, {"auml", 228},    {"aring", 229},  {"aelig", 230},  {"ccedil", 231},
    {"egrave", 232},  {"eacute", 233}, {"ecirc", 234},   {"euml", 235},   {"igrave", 236}, {"iacute", 237},
    {"icirc", 238},   {"iuml", 239},   {"eth", 240},     {"ntilde", 241}, {"ograve", 242}, {"oacute", 243},
    {"ocirc", 244},   {"otilde", 245}, {"ouml", 246},    {"divide", 247}, {"oslash", 248}, {"ugrave", 249},
    {"uacute", 250},  {"ucirc", 251},  {"uuml", 252},    {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
    {"euro", 8364},   {"sbquo", 8218}, {"fnof", 402},    {"bdquo", 8222}, {"hellip", 8230}, {"dagger", 8224},
    {"Dagger", 8225}, {"circ", 710},   {"permil", 8240}, {"Scaron", 352}, {"lsaquo", 8249}, {"OElig", 338},
    {"lsquo", 8216},  {"rsquo", 8217}, {"ldquo", 8220},  {"rdquo", 8221}, {"bull", 8226},  {"ndash", 8211},
    {"mdash", 8212},  {"tilde", 732},  {"trade", 8482},  {"scaron", 353}, {"rsaquo", 8250}, {"oelig", 339},
    {"Yuml", 376}};

// The entities XML defines itself.
constexpr std::string_view kXmlNames[] = {"amp", "lt", "gt", "quot", "apos"};

// Decimal form, so 160 gives "&#160;".
std::string NumericReference(uint32_t codePoint) { return "&#" + std::to_string(codePoint) + ";"; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A code point that an XML document may hold.
bool IsXmlCharacter(uint64_t c) {
    // Refuses control characters other than tab, LF and CR, the surrogate range, 0xFFFE, 0xFFFF
    // and anything above 0x10FFFF. A reference to any of these has its "&" escaped instead.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// "&#" digits ";" or "&#x" hex digits ";" naming a character XML allows.
bool IsFitNumericReference(std::string_view reference) {
    // Needing more than three characters means "&#;" is read as decimal with no digits and
    // refused. Both "&#x41;" and "&#X41;" are read as hex.
    const bool hex = reference.size() > 3 && (reference[2] == 'x' || reference[2] == 'X');
    const std::string_view digits = reference.substr(hex ? 3 : 2, reference.size() - (hex ? 4 : 3));
    // Eight digits at most keeps the value well inside 64 bits in either base, so the range test
    // below sees the true number.
    if (digits.empty() || digits.size() > 8) return false;
    uint64_t value = 0;
    for (const char c : digits) {
        if (hex ? !IsHexDigit(c) : !IsAsciiDigit(c)) return false;
        // OR-ing with 0x20 lower-cases a hex letter, so 'B' and 'b' both give 11.
        const uint64_t digit = IsAsciiDigit(c) ? uint64_t(c - '0') : uint64_t((c | 0x20) - 'a' + 10);
        value = value * (hex ? 16 : 10) + digit;
    }
    return IsXmlCharacter(value);
}

// The reference that begins at text[at] ("&" + name or "#" number + ";"),
// or nothing when none does.
std::optional<std::string_view> ReferenceAt(std::string_view text, size_t at) {
    size_t end = at + 1;
    if (end < text.size() && text[end] == '#') {
        // After "&#", hex digits and x are taken in any mix. Whether they form a number is left to
        // IsFitNumericReference, so "&#1x2;" is found here and refused there.
        ++end;
        while (end < text.size() && (IsHexDigit(text[end]) || text[end] == 'x' || text[end] == 'X')) ++end;
    } else {
        // A named reference must start with a letter, so "&1;" or a lone "&" at the end of the
        // text is no reference.
        if (end >= text.size() || !IsAsciiLetter(text[end])) return std::nullopt;
        while (end < text.size() && (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end]))) ++end;
    }
    // Without a closing ";" there is no reference: a trailing "&amp" is written as "&amp;amp".
    if (end >= text.size() || text[end] != ';') return std::nullopt;
    return text.substr(at, end + 1 - at);
}

// What a reference becomes in a feed: kept when XML knows it, numbered when
// it names an HTML character, nothing when it is neither (its "&" is then
// escaped).
std::optional<std::string> FitReference(std::string_view reference) {
    // Numeric references are kept or refused, never renumbered.
    if (reference[1] == '#') {
        if (IsFitNumericReference(reference)) return std::string(reference);
        return std::nullopt;
    }
    const std::string_view name = reference.substr(1, reference.size() - 2);
    if (std::find(std::begin(kXmlNames), std::end(kXmlNames), name) != std::end(kXmlNames))
        return std::string(reference);
    // A linear search of the HTML table, so "&nbsp;" becomes "&#160;". Names are compared with
    // case, so "&NBSP;" matches nothing and its "&" is escaped.
    for (const NamedCharacter& named : kHtmlNames)
        if (named.name == name) return NumericReference(named.codePoint);
    return std::nullopt;
}

// What one character of plain text becomes; empty when it stays.
std::string PlainReplacement(unsigned char c) {
    switch (c) {
        // The switch runs before the range test, so byte 180 becomes "&quot;" rather than
        // "&#180;".
        case '"': case '`': case 146: case 180: return "&quot;";
        case '&': return "&amp;";
        case '\'': return "&apos;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: break;
    }
    if (c >= 160) return NumericReference(c);
    return {};
}

void ShrinkRuns(std::string& text, char c) {
    // std::unique drops the second of any two adjacent c characters, so "a   b" becomes "a b",
    // while repeats of other characters stay.
    const auto last = std::unique(text.begin(), text.end(), [c](char a, char b) { return a == c && b == c; });
    text.erase(last, text.end());
}

void ShrinkAllRuns(std::string& text) {
    ShrinkRuns(text, ' ');
    ShrinkRuns(text, '_');
    ShrinkRuns(text, '-');
}

// References fit for XML, bytes 160 to 255 numbered, stray "&" escaped;
// with escapeAngles, "<" and ">" escaped too.
std::string Fit(std::string_view text, bool escapeAngles) {
    std::string fit;
    fit.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '&') {
            // When the reference is usable it is copied as one piece. Otherwise only the "&" is
            // escaped and the characters after it are handled one by one, so "&foo" becomes
            // "&amp;foo".
            const std::optional<std::string_view> reference = ReferenceAt(text, at);
            const std::optional<std::string> replaced = reference ? FitReference(*reference) : std::nullopt;
            if (!replaced) {
                fit += "&amp;";
                continue;
            }
            fit += *replaced;
            // The minus one lets the loop's own increment step past the ";".
            at += reference->size() - 1;
        } else if (c >= 160) {
            fit += NumericReference(c);
        } else if (escapeAngles && (c == '<' || c == '>')) {
            fit += c == '<' ? "&lt;" : "&gt;";
        } else {
            // Bytes 128 to 159 and all other bytes below 160 are copied unchanged here.
            fit += static_cast<char>(c);
        }
    }
    return fit;
}

}  // namespace

void ConvertForFeed(std::string& text) {
    // Only a leading "&nbsp;" selects the converted path; one later in the text does not.
    if (text.starts_with(kNbsp)) ConvertedTextForFeed(text);
    else ConvertPlainTextForFeed(text);
}

void ConvertPlainTextForFeed(std::string& text) {
    std::string converted;
    converted.reserve(text.size());
    const std::string_view plain = text;
    for (size_t at = 0; at < plain.size(); ++at) {
        // Tested before the per-byte table so that this reference keeps its "&". "&lsquo;" becomes
        // "&#8216;", while "&nbsp;" becomes "&amp;nbsp;".
        if (plain.substr(at).starts_with(kApostropheReplacement)) {
            converted += kLeftSingleQuote;
            at += kApostropheReplacement.size() - 1;
            continue;
        }
        const std::string piece = PlainReplacement(static_cast<unsigned char>(plain[at]));
        if (piece.empty()) converted += plain[at];
        else converted += piece;
    }
    text = std::move(converted);
    // Shrinking comes after escaping, so "a--b" becomes "a-b" and a run of blanks becomes one
    // blank.
    ShrinkAllRuns(text);
}

void ConvertedTextForFeed(std::string& text) {
    // Angle brackets stay as they are, so converted text keeps its markup.
    text = Fit(text, false);
    ShrinkAllRuns(text);
}

std::string MarkupForFeed(std::string_view markup) { return Fit(markup, true); }

}  // namespace pv
