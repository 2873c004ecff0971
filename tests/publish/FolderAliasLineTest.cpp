/*
 * Tests the text functions that take a folder alias line apart and judge alias names. A line is
 * either a comment or an alias followed by semicolon-separated options. Each option keeps its text
 * as written and also yields a lowercased, trimmed key and a trimmed value. The file also covers
 * the display form that masks passwords, the check that refuses alias names able to reach a path,
 * and AddStoryAlias, which keeps a case-insensitive list of aliases apart from the one being
 * published.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "publish/FolderAliasLine.h"
#include "publish/StoryAliases.h"

namespace pv {
namespace {

// Only the first character decides: a line is a comment when it is empty or starts with a
// semicolon, blank or tab, so ";" alone is a comment while "=x;" is not.
TEST(FolderAliasLine, CommentsAreEmptyLinesAndLinesStartingWithSemicolonOrBlank) {
    const struct {
        std::string line;
        bool comment;
    } cases[] = {
        {"", true},
        {";News;output_filename=a.htm", true},
        {" News;output_filename=a.htm", true},
        {"\tNews;x", true},
        {"News;output_filename=a.htm", false},
        {"Sports", false},
        {"=x;", false},
        {";", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFolderAliasComment(c.line), c.comment) << '"' << c.line << '"';
}

// The alias is returned untrimmed, so "Local News " keeps its trailing blank. A line without any
// semicolon has no alias at all, while ";x" has an empty one, and the optional keeps these two
// cases apart.
TEST(FolderAliasLine, TheAliasIsTheTextBeforeTheFirstSemicolonAsWritten) {
    const struct {
        std::string line;
        std::optional<std::string> alias;
    } cases[] = {
        {"News;output_filename=a.htm", "News"},
        {"Local News ;a;b", "Local News "},
        {";x", ""},
        {"Sports", std::nullopt},
        {"News;", "News"},
    };
    for (const auto& c : cases) {
        const auto alias = FolderAliasOfLine(c.line);
        // Presence is asserted first, so the dereference below runs only when both sides hold a
        // value.
        ASSERT_EQ(alias.has_value(), c.alias.has_value()) << c.line;
        if (alias) {
            EXPECT_EQ(std::string(*alias), *c.alias) << c.line;
        }
    }
}

// Mirrors the three string fields of FolderAliasOption, so that whole option lists can be compared
// in one EXPECT_EQ through the defaulted field-by-field equality.
struct Parsed {
    std::string written, key, value;
    bool operator==(const Parsed&) const = default;
};

std::vector<Parsed> Parse(const std::string& line) {
    std::vector<Parsed> parsed;
    for (const FolderAliasOption& option : FolderAliasOptions(line))
        parsed.push_back({option.written, option.key, option.value});
    return parsed;
}

// An option splits at its first "=", so "eol=a=b" gets the value "a=b". Key and value lose
// surrounding blanks and tabs and the key is lowercased, while written keeps the piece verbatim. A
// leading "=" does not split: "=x" becomes the key "=x" with an empty value.
TEST(FolderAliasLine, OptionsSplitAtTheirFirstEqualsSignUnlessItLeads) {
    EXPECT_EQ(Parse("News;Output_Filename = News.htm ; REPLACE_FILE"),
              (std::vector<Parsed>{{"Output_Filename = News.htm ", "output_filename", "News.htm"},
                                   {" REPLACE_FILE", "replace_file", ""}}));
    EXPECT_EQ(Parse("News;eol=a=b"), (std::vector<Parsed>{{"eol=a=b", "eol", "a=b"}}));
    EXPECT_EQ(Parse("News;=x"), (std::vector<Parsed>{{"=x", "=x", ""}}));
    EXPECT_EQ(Parse("News;nbsp="), (std::vector<Parsed>{{"nbsp=", "nbsp", ""}}));
    EXPECT_EQ(Parse("News;\tKey\t=\tvalue with blanks\t"),
              (std::vector<Parsed>{{"\tKey\t=\tvalue with blanks\t", "key", "value with blanks"}}));
}

// Every semicolon starts a piece, so a trailing or doubled semicolon yields an option whose three
// fields are all empty. "News;" gives one such option, while a line with no semicolon gives none.
TEST(FolderAliasLine, EmptyPiecesAreOptionsWithAnEmptyKey) {
    EXPECT_EQ(Parse("News;output_filename=News.htm;"),
              (std::vector<Parsed>{{"output_filename=News.htm", "output_filename", "News.htm"}, {"", "", ""}}));
    EXPECT_EQ(Parse("News;a;;b"), (std::vector<Parsed>{{"a", "a", ""}, {"", "", ""}, {"b", "b", ""}}));
    EXPECT_EQ(Parse("News;"), (std::vector<Parsed>{{"", "", ""}}));
    EXPECT_EQ(Parse("Sports"), std::vector<Parsed>{});
    EXPECT_EQ(Parse(""), std::vector<Parsed>{});
}

// After a password-like key (pasword, Passwd, user_pw, followed by "=" or ":"), the value is
// replaced by "****". Blanks before the separator are kept and the value's blanks dropped, so
// "Passwd = secret" shows as "Passwd =****". In piped logons the field after the user is masked, a
// lone field after the host too, and so is each later such field: "x|u|p1|y|v|p2|z" masks p1 and
// p2.
TEST(FolderAliasLine, OptionTextsAreShownWithoutPasswords) {
    const struct {
        std::string written, shown;
    } cases[] = {
        {"colour=blue", "colour=blue"},
        {"=x", "=x"},
        {"pasword=secret", "pasword=****"},
        {"Passwd = secret", "Passwd =****"},
        {"user_pw:secret", "user_pw:****"},
        {"outputfile=ftp://h/out/|me|secret|x.htm", "outputfile=ftp://h/out/|me|****|x.htm"},
        {"out=ftp://h/|me|secret", "out=ftp://h/|me|****"},
        {"out=ftp://h/|secret", "out=ftp://h/|****"},
        {"a=x|u|p1|y|v|p2|z", "a=x|u|****|y|v|****|z"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OptionTextForDisplay(c.written), c.shown) << c.written;
}

// ---------------------------------------------------------------------------
// Alias names

TEST(StoryAliasNames, ANameThatCouldReachAPathIsRefused) {
    // why holds the expected Status message, and an empty one means the alias is accepted, so the
    // loop checks both ok() and the message text.
    const struct {
        std::string alias;
        std::string why;  // empty: usable
    } cases[] = {
        {"News", ""},
        {"Local News", ""},
        {"Caf\xe9", ""},
        {"v1.2", ""},
        {"", "empty file name"},
        {"news/local", "file name contains '/'"},
        {"news\\local", "file name contains '\\'"},
        {"a|b|c|", "file name contains '|'"},
        {"C:News", "it holds ':'"},
        {"..", "it holds \"..\""},
        {"News..", "it holds \"..\""},
        {"../etc", "it holds \"..\""},
        {"News\r\n", "file name contains a control character"},
        {std::string("a\0b", 3), "file name contains a control character"},
    };
    for (const auto& c : cases) {
        const Status usable = CheckUsableAlias(c.alias);
        EXPECT_EQ(usable.ok(), c.why.empty()) << AliasForDisplay(c.alias);
        EXPECT_EQ(usable.message(), c.why);
    }
    EXPECT_EQ(AliasForDisplay(std::string("a\r\n\0b\x7f", 6)), "a???b?");
}

// Names are compared without regard to case, against both the list and the alias being published,
// so "SPORTS" after "Sports" adds nothing. A refused name returns the CheckUsableAlias status and
// leaves the list unchanged.
TEST(StoryAliasNames, EachAliasIsListedOnceWhateverItsCase) {
    StoryFileRecord::WorkValues story;
    story.alias = "News";
    story.aliases = {"News"};
    EXPECT_TRUE(AddStoryAlias(story, "Sports").ok());
    EXPECT_TRUE(AddStoryAlias(story, "SPORTS").ok());
    EXPECT_TRUE(AddStoryAlias(story, "news").ok());
    EXPECT_EQ(AddStoryAlias(story, "../x"), Status::InvalidArgument("it holds \"..\""));
    EXPECT_EQ(story.aliases, (std::vector<std::string>{"News", "Sports"}));

    StoryFileRecord::WorkValues another;
    another.alias = "Weather";  // being published, not (yet) in the list
    // "weather" matches the alias being published, so nothing is added even though the list is
    // empty.
    EXPECT_TRUE(AddStoryAlias(another, "weather").ok());
    EXPECT_TRUE(another.aliases.empty());
}

}  // namespace
}  // namespace pv
