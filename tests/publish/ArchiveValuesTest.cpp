// Header and tag texts as archive field values: dates, times, cue times and
// integers.
#include <gtest/gtest.h>

#include <string>

#include "publish/ArchiveValues.h"

namespace pv {
namespace {

// The expected value: a text, "" for no value, or "invalid" for a text that
// names no day or time (no value either).
void ExpectValue(const ArchiveFieldValue& got, const std::string& expected) {
    // "invalid" means the text names no real day or time. That sets the flag and also carries no
    // value.
    if (expected == "invalid") {
        EXPECT_TRUE(got.invalid);
        EXPECT_FALSE(got.value);
    } else if (expected.empty()) {
        EXPECT_FALSE(got.invalid);
        EXPECT_FALSE(got.value);
    } else {
        EXPECT_FALSE(got.invalid);
        EXPECT_EQ(got.value.value_or("(none)"), expected);
    }
}

TEST(ArchiveValues, DatesAreMonthDayAndYear) {
    struct Case {
        std::string text;
        std::string iso;
    };
    // Month, day and year may be separated by '/', '-' or '\'. Leading spaces and anything after
    // the year are ignored. An all-zero date or a non-date word gives no value. Dates that cannot
    // exist, such as a leap day in a year that is not a leap year or a thirteenth month, are
    // invalid. Two-digit years 00 to 89 read as 20xx and 90 to 99 as 19xx. A missing year, a
    // negative month, a five-digit year or a huge month is invalid.
    const Case cases[] = {
        {"12/31/2005", "2005-12-31"},
        {"12/31/2005 10:00:00", "2005-12-31"},  // the time after the year is left out
        {"12-31-2005", "2005-12-31"},
        {"12\\31\\2005", "2005-12-31"},
        {"3/9/2026", "2026-03-09"},
        {" 03/09/2026", "2026-03-09"},
        {"02/29/2024", "2024-02-29"},
        {"02/29/2000", "2000-02-29"},
        {"0/0/0", ""},
        {"00/00/0000 12:00:00", ""},
        {"", ""},
        {"none", ""},
        {"02/29/2023", "invalid"},
        {"02/29/1900", "invalid"},
        {"13/01/2005", "invalid"},
        {"12/32/2005", "invalid"},
        // Two-digit years as the ordered lists read them.
        {"3/9/26", "2026-03-09"},
        {"12/31/05", "2005-12-31"},
        {"12/31/89 10:00", "2089-12-31"},
        {"12/31/90", "1990-12-31"},
        {"12/31/99", "1999-12-31"},
        {"1/2/0", "2000-01-02"},
        {"12/31/", "invalid"},
        {"12/31", "invalid"},
        {"-1/31/2005", "invalid"},
        {"12/31/99999", "invalid"},
        {"99999999999999999999/1/2005", "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectValue(ArchiveDate(c.text), c.iso);
    }
}

TEST(ArchiveValues, TimesAreHoursMinutesAndSeconds) {
    struct Case {
        std::string text;
        std::string iso;
    };
    // '.', '-' and '/' separate parts like ':'. Missing minutes and seconds become zero. An
    // all-zero time gives no value. Hour 24, or 60 minutes or seconds, is invalid.
    const Case cases[] = {
        {"10:30:15", "10:30:15"}, {"10.30.15", "10:30:15"}, {"10-30", "10:30:00"}, {"7", "07:00:00"},
        {"23/59/59", "23:59:59"}, {"0:0:0", ""},             {"", ""},           {"24:00:00", "invalid"},
        {"10:60:00", "invalid"},  {"10:00:60", "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectValue(ArchiveTime(c.text), c.iso);
    }
}

// The header's TIME loses its first three characters first.
TEST(ArchiveValues, TheCreationTimeDropsThreeCharacters) {
    struct Case {
        std::string header;
        std::string iso;
    };
    // "Tue10:30:00" loses "Tue" and reads as a time. "10:30:00" becomes "30:00", and hour 30 is
    // invalid. "abc" leaves nothing, which gives no value.
    const Case cases[] = {
        {"Tue10:30:00", "10:30:00"}, {"AM 09:15:00", "09:15:00"}, {"10:30:00", "invalid"},
        {"abc", ""},                 {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        ExpectValue(ArchiveCreationTime(c.header), c.iso);
    }
}

TEST(ArchiveValues, CueTimesAreTimesIntoTheCut) {
    // 7500 ms is 7.5 s.
    EXPECT_EQ(ArchiveCueTime(7500).value_or("(none)"), "00:00:07.500");
    // 3723004 ms is 1 h 2 min 3 s and 4 ms.
    EXPECT_EQ(ArchiveCueTime(3723004).value_or("(none)"), "01:02:03.004");
    EXPECT_FALSE(ArchiveCueTime(0));
    EXPECT_FALSE(ArchiveCueTime(-5));
    // Zero, a negative count, or a full day or more gives no cue time.
    EXPECT_FALSE(ArchiveCueTime(24LL * 3600 * 1000));
}

TEST(ArchiveValues, IntegersAreTheLeadingNumber) {
    struct Case {
        std::string text;
        int64_t value;
    };
    // Leading spaces and a sign are taken, and reading stops at the first non-digit. No leading
    // digits gives 0. Overflow is clamped to INT64_MAX.
    const Case cases[] = {
        {"12", 12},  {" 42 plays", 42}, {"-3", -3}, {"+7", 7}, {"", 0}, {"x1", 0},
        {"99999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ArchiveInteger(c.text), c.value);
    }
}

}  // namespace
}  // namespace pv
