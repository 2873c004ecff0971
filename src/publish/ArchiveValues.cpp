/*
 * Turns story-header and tag texts into archive field values: dates and times are split into three
 * numbers by ThreeNumbers, each read with ArchiveInteger, then range-checked and printed as ISO
 * text. An empty result with invalid false means no value was given, while Invalid() marks text
 * that names a day or time that cannot exist. ArchiveCueTime works from a millisecond count
 * instead of text.
 */
#include "publish/ArchiveValues.h"

#include <array>
#include <cstdio>
#include <limits>

namespace pv {

namespace {

constexpr std::string_view kDateSeparators = "\\/-";
constexpr std::string_view kTimeSeparators = "\\/-.:";

// The first three pieces of text between separators, each as a decimal
// number; missing pieces are 0.
std::array<int64_t, 3> ThreeNumbers(std::string_view text, std::string_view separators) {
    std::array<int64_t, 3> numbers{};
    for (int64_t& number : numbers) {
        // A missing piece leaves its slot at 0: "12/31" gives {12, 31, 0}.
        const size_t cut = text.find_first_of(separators);
        // ArchiveInteger stops at the first non-digit, so "2005 10:00:00" as the last piece reads
        // as 2005.
        number = ArchiveInteger(text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    return numbers;
}

// 2000 is a leap year and 1900 is not.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysInMonth(int64_t year, int64_t month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The caller range-checks month before calling this, so kDays[month - 1] stays in bounds.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

ArchiveFieldValue Invalid() { return {std::nullopt, true}; }

// Whether the third piece of text between separators (the year of a date)
// starts with a digit, blanks before it allowed.
bool ThirdPieceHasDigits(std::string_view text, std::string_view separators) {
    for (int piece = 0; piece < 2; ++piece) {
        const size_t cut = text.find_first_of(separators);
        if (cut == std::string_view::npos) return false;
        text.remove_prefix(cut + 1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Without this, "12/31" would give a year of 0, which FullYear turns into 2000.
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// A year written with one or two digits, as the ordered lists read it:
// below 90 in this century, 90 to 99 in the last.
int64_t FullYear(int64_t year) { return year < 90 ? year + 2000 : year < 100 ? year + 1900 : year; }

}  // namespace

ArchiveFieldValue ArchiveDate(std::string_view text) {
    const auto [month, day, written] = ThreeNumbers(text, kDateSeparators);
    if (month == 0 && day == 0 && written == 0) return {};
    if (!ThirdPieceHasDigits(text, kDateSeparators)) return Invalid();
    // Only 0 to 99 is widened: 26 becomes 2026 and 95 becomes 1995. A negative year stays negative
    // and fails the range check below.
    const int64_t year = written >= 0 && written < 100 ? FullYear(written) : written;
    // month is checked before DaysInMonth by short-circuit evaluation, which keeps its table index
    // valid; "02/30/2024" fails because 2024 gives February 29 days.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return Invalid();
    // The year is at most 9999 and the month and day are at most two digits, so the text fits.
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    return {iso, false};
}

ArchiveFieldValue ArchiveTime(std::string_view text) {
    const auto [hours, minutes, seconds] = ThreeNumbers(text, kTimeSeparators);
    if (hours == 0 && minutes == 0 && seconds == 0) return {};
    // "24:00:00" is invalid, because hours run from 0 to 23.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return Invalid();
    char iso[32];
    std::snprintf(iso, sizeof iso, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(seconds));
    return {iso, false};
}

ArchiveFieldValue ArchiveCreationTime(std::string_view headerTime) {
    // Text of three characters or fewer becomes empty, and so gives no time rather than an invalid
    // one.
    return ArchiveTime(headerTime.size() > 3 ? headerTime.substr(3) : std::string_view());
}

FieldText ArchiveCueTime(int64_t milliseconds) {
    constexpr int64_t kDay = 24 * 60 * 60 * 1000;
    // The last time accepted is 86399999, which gives "23:59:59.999".
    if (milliseconds <= 0 || milliseconds >= kDay) return std::nullopt;
    const int64_t seconds = milliseconds / 1000;
    char iso[32];
    // For 7500 ms, seconds is 7, so the text is "00:00:07.500".
    std::snprintf(iso, sizeof iso, "%02d:%02d:%02d.%03d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                  static_cast<int>(milliseconds % 1000));
    return iso;
}

int64_t ArchiveInteger(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    // A lone sign with no digits after it still gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // The test compares value against (kMost - digit) / 10 before multiplying, so nothing
        // overflows and the value is pinned at kMost. Negating kMost is also in range.
        value = value > (kMost - digit) / 10 ? kMost : value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace pv
