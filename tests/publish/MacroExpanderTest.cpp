/*
 * Checks MacroExpander::Value and ExpandLine against a MacroValues built from a story header, a
 * descriptor, link-line files, paths with credential parts, archive folders and file times, under
 * a fake clock and an Eastern time zone. Value gives nullopt for a name that is no macro, and
 * otherwise a string, which may be empty. Names match without regard to case, and a "-RSS" suffix
 * gives an XML-escaped form. Tests edit the fixture's fields and build a new expander for each
 * lookup, so each change shows on the next Value call. AudioMacros adds two audio headers read
 * from generated WAV files.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioFileHeader.h"
#include "platform/Clock.h"
#include "publish/MacroExpander.h"
#include "publish/StoryPages.h"
#include "transport/Location.h"
#include "support/AudioTestSupport.h"
#include "support/FakeClock.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "support/XmlCheck.h"

namespace pv {
namespace {

using namespace std::chrono_literals;

// An empty string, by contrast, means a known macro with nothing to show.
struct MacroCase {
    const char* name;
    std::optional<std::string> value;  // nothing: not a macro
};

// The files of the story's link lines, as the attachments would publish them.
class NamedLinkLines final : public LinkLineFiles {
public:
    std::string PublishedName(int line, bool low) override {
        if (line == 1) return low ? "cut_LO.mp3" : "cut.mp3";
        if (line == 2) return low ? "" : "ftp://web/|u|s3cret|photo.jpg";
        return {};
    }
};

// zone is the first member, so the Eastern zone is in force for the whole test, including every
// local time shown.
class Macros : public ::testing::Test {
protected:
    Macros() {
        // Tuesday 9 December 2025, 13:24:03 Eastern (18:24:03 UTC).
        clock.Set(std::chrono::system_clock::from_time_t(1765304643));
        header.m_strSlug = "Council vote";
        header.m_strCategory = "News,Local";
        header.m_strShow = "Bob's Hour";
        header.m_strWriter = "Ann";
        header.m_strDate = "12/08/2025";
        header.m_strTime = "Mon14:05";
        header.m_strWho = "editor";
        header.m_strNext = "weather.txt";
        descriptor.m_strKeywords = "council, vote";
        // Every user field gets "user N"; field 1 is then replaced by a comma list so the
        // first-field macros have something to split.
        for (int i = 0; i < CDatFile::kUserFieldCount; ++i) descriptor.m_strUser[i] = "user " + std::to_string(i + 1);
        descriptor.m_strUser[0] = "alpha,beta";
        values.header = &header;
        values.descriptor = &descriptor;
        values.linkLines = &linkLines;
        values.slug = "Council vote";
        values.aliasName = "Local";
        values.outputFilename = "00042_story.htm";
        // Both paths carry a credential part between pipes after the folder, which the path macros
        // must not show.
        values.storagePath = "ftp://web.example.com/news/|webuser|s3cret|";
        values.uniqueFilePath = "ftp://web.example.com/news/|webuser|s3cret|";
        values.uniqueFilename = "00042_story.htm";
        values.storySummary = "The council voted...";
        // The first part is a year and month joined by a backslash, the second the day.
        values.archive = {"2025\\12", "09"};
        values.storyFileCreated = 1765193600;   // 08 Dec 2025 06:33:20 Eastern
        values.storyFileModified = 1765300000;  // 09 Dec 2025 12:06:40 Eastern
    }

    // A new expander for each call reads values and clock as they stand at that moment.
    std::optional<std::string> Value(std::string_view name) { return MacroExpander(values, clock).Value(name); }

    void ExpectValues(const std::vector<MacroCase>& cases) {
        for (const MacroCase& c : cases) EXPECT_EQ(Value(c.name), c.value) << c.name;
    }

    test::ScopedTimeZone zone{test::kEasternTime};
    test::FakeClock clock;
    CTextFileHeader header;
    CDatFile descriptor;
    NamedLinkLines linkLines;
    MacroValues values;
};

// UserWhoArchived gives the same value as WhoModified. User9 is a macro but User10 is not.
TEST_F(Macros, StoryHeaderAndDescriptorFields) {
    ExpectValues({
        {"Slug", "Council vote"},
        {"Category", "News,Local"},
        {"First Category", "News"},
        {"Show", "Bob's Hour"},
        {"Writer", "Ann"},
        {"CreationDate", "12/08/2025"},
        {"CreationTime", "Mon14:05"},
        {"WhoModified", "editor"},
        {"UserWhoArchived", "editor"},
        {"Keywords", "council, vote"},
        {"NextBroadcastFile", "weather.txt"},
        {"DatabaseAliasArchivedTo", "Local"},
        {"StorySummary", "The council voted..."},
        {"User1", "alpha,beta"},
        {"User5", "user 5"},
        {"User9", "user 9"},
        {"User1 First Field Only", "alpha"},
        {"User10", std::nullopt},
        {"Fernwick Version", "Version 12.021"},
    });
}

// Case is ignored, but spaces are not: a leading or trailing space makes the name unknown.
TEST_F(Macros, NamesCompareWithoutRegardToCase) {
    ExpectValues({{"slug", "Council vote"}, {"SLUG", "Council vote"}, {"first category", "News"},
                  {"user1 first field only", "alpha"}, {"Slug ", std::nullopt}, {" Slug", std::nullopt}});
}

// The first field is the text before the first comma, but a leading comma leaves the text whole,
// so ",News" stays ",News". "News," gives "News", and an empty field gives empty.
TEST_F(Macros, FirstFieldRules) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"News,Local", "News"}, {"News", "News"}, {",News", ",News"}, {"", ""}, {"a,b,c", "a"}, {"News,", "News"}};
    for (const auto& [category, first] : cases) {
        header.m_strCategory = category;
        descriptor.m_strUser[0] = category;
        EXPECT_EQ(Value("First Category"), first) << category;
        EXPECT_EQ(Value("User1 First Field Only"), first) << category;
    }
}

// With no header or descriptor, their macros give empty strings rather than nullopt. Slug comes
// from values itself and is unaffected.
TEST_F(Macros, MissingHeaderAndDescriptorGiveEmptyValues) {
    values.header = nullptr;
    values.descriptor = nullptr;
    ExpectValues({{"Category", ""}, {"Show", ""}, {"Keywords", ""}, {"User1", ""}, {"User1 First Field Only", ""},
                  {"Slug", "Council vote"}});
}

// The clock holds 18:24:03 UTC, shown as 13:24:03 in the Eastern zone. The RFC-2822 form adds the
// weekday, the month name and the zone abbreviation.
TEST_F(Macros, NowInEveryForm) {
    ExpectValues({
        {"YYYY", "2025"},
        {"MM", "12"},
        {"DD", "09"},
        {"HH", "13"},
        {"MinuteMM", "24"},
        {"SS", "03"},
        {"DateTimeYYYYMMDDTHHMMSS", "20251209T132403"},
        {"DateTimeYYYY-MM-DDTHH:MM:SS", "2025-12-09T13:24:03"},
        {"RFC-2822 Date and Time", "Tue, 09 Dec 2025 13:24:03 EST"},
    });
}

// The host's zone abbreviation is used as it is, in daylight time too.
TEST_F(Macros, RfcDateKeepsTheZoneAbbreviation) {
    // 11:30 EDT is 15:30 UTC. The nested zone switches to UTC for the rest of the test, and HH
    // follows it.
    clock.Set(std::chrono::system_clock::from_time_t(1752075000));  // Wednesday 9 July 2025, 11:30 EDT
    EXPECT_EQ(Value("RFC-2822 Date and Time"), "Wed, 09 Jul 2025 11:30:00 EDT");
    const test::ScopedTimeZone utc("UTC0");
    EXPECT_EQ(Value("RFC-2822 Date and Time"), "Wed, 09 Jul 2025 15:30:00 UTC");
    EXPECT_EQ(Value("HH"), "15");
}

// File times are shown in local time as MM/DD/YYYY and HH:MM:SS. With no creation time, both
// creation macros are empty.
TEST_F(Macros, StoryFileDates) {
    ExpectValues({{"FileCreationDate", "12/08/2025"},
                  {"FileCreationTime", "06:33:20"},
                  {"ModificationDate", "12/09/2025"},
                  {"ModificationTime", "12:06:40"}});
    values.storyFileCreated.reset();
    ExpectValues({{"FileCreationDate", ""}, {"FileCreationTime", ""}});
}

// Year and month come from splitting the first archive part at the backslash, so "2025\" gives an
// empty month. The day is the second part, and empty parts give empty values.
TEST_F(Macros, ArchiveFolders) {
    ExpectValues({{"YearAndMonthArchived", "2025\\12"}, {"YearArchived", "2025"}, {"MonthArchived", "12"},
                  {"DayArchived", "09"}});
    values.archive = {"2025\\", ""};
    ExpectValues({{"YearArchived", "2025"}, {"MonthArchived", ""}, {"DayArchived", ""}});
    values.archive = {"", ""};
    ExpectValues({{"YearAndMonthArchived", ""}, {"YearArchived", ""}, {"MonthArchived", ""}});
}

// The credential part is dropped. The no-server form also drops the scheme and host, leaving
// "news/", and a link-line name loses its credentials the same way.
TEST_F(Macros, PathsAreShownWithoutCredentials) {
    ExpectValues({
        {"StoragePath", "ftp://web.example.com/news/"},
        {"UniqueFilePath", "ftp://web.example.com/news/"},
        {"UniqueFilePathNoServer", "news/"},
        {"UniqueFilename", "00042_story.htm"},
        {"TextFilename", "00042_story.htm"},
        {"FirstLine2Filename", "ftp://web/photo.jpg"},
    });
    // A malformed credential part is cut off where it starts.
    values.storagePath = "ftp://web/news/|webuser|s3cret";
    // Even with no closing pipe, everything from the first pipe on is dropped.
    EXPECT_EQ(Value("StoragePath"), "ftp://web/news/");
}

struct PathCase {
    const char* path;
    const char* normalised;
    const char* withoutServer;
};

TEST_F(Macros, SeparatorsAndServerPart) {
    const PathCase cases[] = {
        {"C:\\Web\\News\\", "C:\\Web\\News\\", "/Web/News/"},
        {"C:/Web/News/", "C:\\Web\\News\\", "/Web/News/"},
        {"ftp://host/web\\news\\", "ftp://host/web/news/", "web/news/"},
        {"HTTP://host\\a\\b.htm", "HTTP://host/a/b.htm", "a/b.htm"},
        {"https://host/a", "https://host/a", "a"},
        {"www.example.com\\a", "www.example.com/a", "a"},
        {"//www.example.com\\a", "//www.example.com/a", "//www.example.com/a"},
        {"\\\\server\\share\\news\\", "\\\\server\\share\\news\\", "//server/share/news/"},
        {"news/today/", "news\\today\\", "today/"},
        {"ftp:", "ftp:", ""},
        {"x:", "x:", ""},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        values.uniqueFilePath = c.path;
        EXPECT_EQ(Value("UniqueFilePath"), c.normalised) << c.path;
        EXPECT_EQ(Value("UniqueFilePathNoServer"), c.withoutServer) << c.path;
    }
    values.outputFilename = "archive/2025/story.htm";
    // A relative output name follows the local rule and gets backslashes.
    EXPECT_EQ(Value("TextFilename"), "archive\\2025\\story.htm");
}

// Empty unique values leave all three unique macros empty rather than unknown.
TEST_F(Macros, WithoutUniqueNamingTheUniqueMacrosAreEmpty) {
    values.uniqueFilePath.clear();
    values.uniqueFilename.clear();
    ExpectValues({{"UniqueFilePath", ""}, {"UniqueFilePathNoServer", ""}, {"UniqueFilename", ""}});
}

TEST_F(Macros, LinkLines) {
    ExpectValues({{"FirstLine1Filename", "cut.mp3"},
                  {"FirstLine1FilenameLo", "cut_LO.mp3"},
                  {"FirstLine2FilenameLo", ""},
                  {"FirstLine3Filename", ""},
                  {"FirstLine4Filename", std::nullopt}});
    values.linkLines = nullptr;
    ExpectValues({{"FirstLine1Filename", ""}});
}

// A page links to the story's page under an alias published before it: a
// relative link between pages on this host or on one FTP server, the page as
// shown (never with credentials) between stores, nothing for an alias the
// story has no page under yet.
TEST_F(Macros, LinkToAliasLinksToTheStorysPageUnderThatAlias) {
    // Two aliases are noted: a local page, and an FTP page whose location carries credentials.
    StoryPages pages;
    pages.Note("News", Location::Parse("/srv/site/NewsArchive/Files/2026/12/14/00000_Bob's story.htm"));
    pages.Note("Web", Location::Parse("ftp://web.example.com/news/2026/|webuser|s3cret|00042_story.htm"));
    values.storyPages = &pages;
    values.useUnicodeConversions = true;
    struct Case {
        const char* page;
        const char* name;
        std::optional<std::string> value;
    };
    // Within one local tree the value is relative: from /srv/site/Site it goes up one folder, and
    // from the same folder it is the bare name. Two pages on one FTP host also link relatively.
    // From another host, or from a local page to FTP, the full location is given without
    // credentials. An alias with no noted page gives empty, and "Link To Alias" with no alias is
    // not a macro.
    const std::vector<Case> cases = {
        {"/srv/site/Site/FrontPage.htm", "Link To Alias News", "../NewsArchive/Files/2026/12/14/00000_Bob's story.htm"},
        {"/srv/site/Site/FrontPage.htm", "link to alias NEWS", "../NewsArchive/Files/2026/12/14/00000_Bob's story.htm"},
        {"/srv/site/NewsArchive/Files/2026/12/14/Index.htm", "Link To Alias News", "00000_Bob's story.htm"},
        {"ftp://web.example.com/front/|webuser|s3cret|index.htm", "Link To Alias Web", "../news/2026/00042_story.htm"},
        {"ftp://other.example.com/front/index.htm", "Link To Alias Web", "ftp://web.example.com/news/2026/00042_story.htm"},
        {"/srv/site/Site/FrontPage.htm", "Link To Alias Web", "ftp://web.example.com/news/2026/00042_story.htm"},
        {"/srv/site/Site/FrontPage.htm", "Link To Alias Feed", ""},
        {"/srv/site/Site/FrontPage.htm", "Link To Alias", std::nullopt},
    };
    for (const Case& c : cases) {
        const Location page = Location::Parse(c.page);
        values.page = &page;
        EXPECT_EQ(Value(c.name), c.value) << c.page << " " << c.name;
    }
    // Without StoryPages every alias link is empty but still known.
    values.storyPages = nullptr;
    ExpectValues({{"Link To Alias News", ""}});
}

// The name "00042_story.htm" has 15 characters, and "Chars a,b" takes indices a through b
// inclusive. 6,10 gives "story", 10,999 clamps the end to give "y.htm", and -5,1 clamps the start
// to 0, giving "00". A start after the end, a start past the name, a missing comma or an overlong
// number gives empty. "a,b" reads as 0,0 and gives "0".
TEST_F(Macros, FilenameCharsAreClampedToTheName) {
    ExpectValues({
        {"Filename Chars 0,3", "0004"},
        {"Filename Chars 6,10", "story"},
        {"filename chars 12,14", "htm"},
        {"Filename Chars 10,999", "y.htm"},
        {"Filename Chars -5,1", "00"},
        {"Filename Chars 5,3", ""},
        {"Filename Chars 15,20", ""},
        {"Filename Chars 0,-1", ""},
        {"Filename Chars a,b", "0"},
        {"Filename Chars 12", ""},  // no comma: empty, whatever the length
        {"Filename Chars 3", ""},
        {"Filename Chars x", ""},
        {"Filename Chars 9999999999999999999999,1", ""},
        {"Filename Chars ", std::nullopt},  // nothing after the name
        {"Filename Chars", std::nullopt},
    });
    values.outputFilename.clear();
    // An empty name gives empty for any range.
    EXPECT_EQ(Value("Filename Chars 0,3"), "");
}

// "-RSS" escapes &, ', < and >. An unknown name stays unknown with the suffix, and so does the
// suffix alone. Without conversions the plain form keeps high bytes as they are.
TEST_F(Macros, FeedForms) {
    header.m_strShow = "Tom & Jerry's <b>";
    ExpectValues({{"Show-RSS", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
                  {"show-rss", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
                  {"Slug-RSS", "Council vote"},
                  {"Nothing-RSS", std::nullopt},
                  {"-RSS", std::nullopt}});
    header.m_strShow = "caf\xe9 \x93quoted\x94";
    EXPECT_EQ(Value("Show"), "caf\xe9 \x93quoted\x94");
}

// What a feed's "-RSS" values become is well-formed XML (xmllint): Latin-1
// letters and the apostrophe replacement a summary carries as numeric
// references, a trailing "&" escaped, a value taken as converted made fit.
TEST_F(Macros, FeedFormsAreWellFormedXml) {
    // With conversions on, \xe9 and \xa0 become &#233; and &#160;, while \x93 and \x94 stay. The
    // named references &nbsp;, &eacute; and &lsquo; become numeric, and a bare & becomes &amp;.
    values.useUnicodeConversions = true;
    const std::vector<std::pair<std::string, std::string>> shows = {
        {"caf\xe9 \x93quoted\x94 \xa0", "caf&#233; \x93quoted\x94 &#160;"},
        {"Rock &", "Rock &amp;"},
        {"Bob's", "Bob&apos;s"},
        {"&nbsp;Caf&eacute; & more", "&#160;Caf&#233; &amp; more"},
    };
    std::vector<std::string> outputs;
    for (const auto& [show, converted] : shows) {
        header.m_strShow = show;
        outputs.push_back(Value("Show-RSS").value_or("(no macro)"));
        EXPECT_EQ(outputs.back(), converted) << show;
    }
    values.storySummary = "The mayor&lsquo;s bridge &";
    outputs.push_back(Value("StorySummary-RSS").value_or("(no macro)"));
    EXPECT_EQ(outputs.back(), "The mayor&#8216;s bridge &amp;");
    // The result is nullopt if the checker could not run; otherwise each output is paired with an
    // error text that must be empty.
    const std::optional<std::vector<std::string>> errors = test::XmlParseErrors(outputs);
    ASSERT_TRUE(errors) << "xmllint (Debian package libxml2-utils) could not be run";
    for (size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ((*errors)[i], "") << outputs[i];
}

// With conversions on, Show turns its apostrophe into &lsquo;. Slug and TextFilename keep the
// apostrophe, and Show-RSS uses &apos;.
TEST_F(Macros, UnicodeConversionsSpareTheRawMacros) {
    values.useUnicodeConversions = true;
    values.slug = "Bob's story";
    values.outputFilename = "bob's.htm";
    ExpectValues({{"Show", "Bob&lsquo;s Hour"}, {"Slug", "Bob's story"}, {"TextFilename", "bob's.htm"},
                  {"Show-RSS", "Bob&apos;s Hour"}});
    values.useUnicodeConversions = false;
    EXPECT_EQ(Value("Show"), "Bob's Hour");
}

// The form is the platform's (GuidTest); here: a new one at every expansion.
TEST_F(Macros, GuidIsNewAtEveryExpansion) {
    // Each value is 36 characters long with '4' at index 14, the version position in the text form
    // of a random UUID. All fifty draws must be distinct.
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::optional<std::string> guid = Value("guid");
        ASSERT_TRUE(guid);
        EXPECT_EQ(guid->size(), 36u);
        EXPECT_EQ((*guid)[14], '4');
        seen.insert(*guid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// Nothing from a story can open or close a marker or a comment in a page,
// nor add a line to it.
TEST_F(Macros, ValuesAreMadeSafeForThePage) {
    // Each "<!--" has its < escaped and each "-->" its >. Every line break, whether CRLF, LF or
    // CR, becomes one space. Backslashes, high bytes and ordinary tags are left alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<!--Quillmark Begin Replace ..\\..\\secret.htm x -->",
         "&lt;!--Quillmark Begin Replace ..\\..\\secret.htm x --&gt;"},
        {"<!--QUILLMARK Slug -->", "&lt;!--QUILLMARK Slug --&gt;"},
        {"a -->b", "a --&gt;b"},
        {"<!-->", "&lt;!--&gt;"},
        {"--->", "---&gt;"},
        {"line one\r\nline two\nthree\r", "line one line two three "},
        {"..\\..\\etc", "..\\..\\etc"},
        {"caf\xe9 \x80", "caf\xe9 \x80"},
        {"<b>bold</b>", "<b>bold</b>"},
    };
    for (const auto& [hostile, shown] : cases) {
        values.slug = hostile;
        header.m_strShow = hostile;
        // Both a value taken from values and one taken from the header get the same treatment.
        EXPECT_EQ(Value("Slug"), shown);
        EXPECT_EQ(Value("Show"), shown);
        const std::optional<std::string> feed = Value("Slug-RSS");
        ASSERT_TRUE(feed);
        // For the RSS form, only the absence of the two comment markers is checked.
        EXPECT_EQ(feed->find("<!--"), std::string::npos) << *feed;
        EXPECT_EQ(feed->find("-->"), std::string::npos) << *feed;
    }
}

TEST_F(Macros, NoMacroShowsCredentials) {
    // Credential parts are added to the output and unique filenames too. Each listed macro, RSS
    // forms included, must be known and show neither the user nor the password.
    values.outputFilename = "ftp://web/|webuser|s3cret|00042_story.htm";
    values.uniqueFilename = "00042_story.htm|webuser|s3cret|";
    const char* names[] = {"StoragePath", "UniqueFilePath", "UniqueFilePathNoServer", "UniqueFilename",
                           "TextFilename", "FirstLine1Filename", "FirstLine2Filename", "FirstLine2Filename-RSS",
                           "UniqueFilePathNoServer-RSS", "StoragePath-RSS"};
    for (const char* name : names) {
        const std::optional<std::string> value = Value(name);
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->find("s3cret"), std::string::npos) << name << ": " << *value;
        EXPECT_EQ(value->find("webuser"), std::string::npos) << name << ": " << *value;
    }
}

TEST_F(Macros, ExpandLineReplacesOnlyMacros) {
    // Only complete markers whose name is a macro are replaced. Unknown names, a missing end, a
    // prefix in another case and an empty name all stay as text. The scan resumes after each
    // replacement, so adjacent markers both expand and a stray "-->" after one is kept.
    const MacroExpander macros(values, clock);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a <!--Quillmark Slug --> b <!--Quillmark Show --> c", "a Council vote b Bob's Hour c"},
        {"<!--Quillmark Slug --><!--Quillmark Writer -->", "Council voteAnn"},
        {"<!--Quillmark Add new links before this line -->", "<!--Quillmark Add new links before this line -->"},
        {"x <!--Quillmark Slug", "x <!--Quillmark Slug"},
        {"<!--Quillmark Slug -->--> <!--Quillmark", "Council vote--> <!--Quillmark"},
        {"<!--quillmark Slug -->", "<!--quillmark Slug -->"},
        {"<!--Quillmark -->", "<!--Quillmark -->"},
        {"no markers", "no markers"},
        {"", ""},
    };
    for (const auto& [line, expanded] : cases) EXPECT_EQ(macros.ExpandLine(line), expanded) << line;
}

// Adds two audio headers, read from PCM WAV files written into a temporary folder, with tags set
// on each.
class AudioMacros : public Macros {
protected:
    AudioMacros() {
        // 2.4 seconds of 8 kHz 16-bit mono.
        test::WriteWholeFile(dir / "cut.wav", test::PcmWav(1, 8000, 16, 38400));
        EXPECT_TRUE(audio.ReadHeader(platform::HostFiles(), dir / "cut.wav"));
        audio.SetTag(tagDescription, "Mayor's speech");
        audio.SetTag(tagOutCue, "...thank you");
        audio.SetTag(tagStatus, "ready");
        audio.SetTag(tagTag1, "Council. Budget");
        audio.SetTag(tagYear, "2025");
        test::WriteWholeFile(dir / "intro.wav", test::PcmWav(1, 8000, 16, 16000));
        EXPECT_TRUE(prepended.ReadHeader(platform::HostFiles(), dir / "intro.wav"));
        prepended.SetTag(tagDescription, "Station intro");
        prepended.SetTag(tagStatus, "never shown");
    }
    test::TempDir dir;
    CAudioFileHeader audio;
    CAudioFileHeader prepended;
};

// Seconds truncates 2.4 to 2, Milliseconds shows seconds with three decimals, and Milliseconds
// Only shows 2400. "Tag1 Summary" keeps the text before the first ". ". The prepended audio offers
// only a description and the two lengths, so its Status, Milliseconds Only and Tag1 are not
// macros.
TEST_F(AudioMacros, FieldsOfTheStoryAudioAndThePrependedAudio) {
    values.audio = &audio;
    values.prependedAudio = &prepended;
    ExpectValues({
        {"AF Description", "Mayor's speech"},
        {"af description", "Mayor's speech"},
        {"AF Outcue", "...thank you"},
        {"AF Status", "ready"},
        {"AF Year", "2025"},
        {"AF Tag1 Summary", "Council"},
        {"AF Length Seconds", "2"},
        {"AF Length Milliseconds", "2.400"},
        {"AF Length Milliseconds Only", "2400"},
        {"AF Nothing", std::nullopt},
        {"Prepended AF Description", "Station intro"},
        {"Prepended AF Length Seconds", "1"},
        {"Prepended AF Length Milliseconds", "1.000"},
        {"Prepended AF Status", std::nullopt},
        {"Prepended AF Length Milliseconds Only", std::nullopt},
        {"Prepended AF Tag1", std::nullopt},
        {"AF Description-RSS", "Mayor&apos;s speech"},
    });
}

// Without audio the fields stay macros, with empty text and a length of "0".
TEST_F(AudioMacros, WithoutAudioTheFieldsAreEmpty) {
    ExpectValues({{"AF Description", ""}, {"AF Length Seconds", "0"}, {"Prepended AF Description", ""}});
}

}  // namespace
}  // namespace pv
