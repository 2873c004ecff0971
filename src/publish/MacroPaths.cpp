/*
 * Stateless helpers that the template macros use to show paths: they tell web forms apart,
 * normalise separators, strip a server part, hide credentials, and cut a character range out of a
 * name. CharacterRange reads its numbers the way strtoll does, so text that is no number counts as
 * 0.
 */
#include "publish/MacroPaths.h"

#include <algorithm>
#include <cstdlib>

#include "publish/TemplateMarker.h"
#include "transport/Credentials.h"

namespace pv {

namespace {

void ReplaceChar(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

// A number as the standard string-to-integer conversion reads it: leading
// blanks, a sign, digits; anything else ends it, no digits read as 0.
long long LeadingNumber(std::string_view text) {
    // strtoll needs a terminated string, and a string_view may not be terminated, so the text is
    // copied first.
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

}  // namespace

bool IsWebForm(std::string_view path) {
    for (const std::string_view prefix : {"ftp:", "ftps:", "http:", "https:", "www.", "//www."})
        if (NameStartsWith(path, prefix)) return true;
    return false;
}

bool HasUrlScheme(std::string_view text) {
    const size_t end = text.find("://");
    if (end == std::string_view::npos || end < 2) return false;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isLetter(text[0])) return false;
    for (const char c : text.substr(1, end - 1))
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::string NormaliseSeparators(std::string_view path) {
    std::string text(path);
    if (IsWebForm(path)) ReplaceChar(text, '\\', '/');
    else ReplaceChar(text, '/', '\\');
    return text;
}

std::string RemoveServerPart(std::string_view path) {
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':') {
        rest.remove_prefix(2);
    } else if (const size_t colon = rest.find(':', 1); colon != std::string_view::npos) {
        rest.remove_prefix(std::min(rest.size(), colon + 3));
    }
    // A separator at position 0 is no host end, so "\Web\a.htm" (left after a drive) keeps its
    // leading separator; in "host/web/a.htm" the separator at 4 drops "host/".
    if (const size_t separator = rest.find_first_of("/\\"); separator != std::string_view::npos && separator > 0)
        rest.remove_prefix(separator + 1);
    std::string text(rest);
    ReplaceChar(text, '\\', '/');
    return text;
}

std::string ShownPath(std::string_view path) { return WithoutCredentials(std::string(path)); }

std::string CharacterRange(const std::string& text, std::string_view parameters) {
    const size_t comma = parameters.find(',');
    if (comma == std::string_view::npos || text.empty()) return {};
    // `last` is clamped to the final index, and `first` to at least 0. For "page.htm", "2,100"
    // gives last 7 and first 2, so the result is "ge.htm"; "5,2" and "0,-1" give empty.
    const long long last = std::min<long long>(LeadingNumber(parameters.substr(comma + 1)),
                                               static_cast<long long>(text.size()) - 1);
    const long long first = std::max<long long>(LeadingNumber(parameters.substr(0, comma)), 0);
    if (first > last) return {};
    return text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

}  // namespace pv
