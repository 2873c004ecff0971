/*
 * Tests the template engine by filling template texts and comparing the pages with the text
 * expected for known story values: Slug gives "Council vote", Show gives "Bob's Hour" and Writer
 * gives "Ann". Most cases go through the fixture's Fill or FillNamed and then check status,
 * FatalTexts and Notes. A FillCase list runs through ExpectPages, which resets the state before
 * each fill. ModifiedPage fills a page using the page itself as its template and writes the result
 * back, so each later fill reads what the previous fill produced. The last two cases write through
 * FilePageOutput into a real file.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "publish/TemplateEngine.h"
#include "publish/TemplateFixture.h"

namespace pv {
namespace {

// One fill to check: the name appears in any failure message, and page is the exact text expected
// from templateText.
struct FillCase {
    const char* name;
    std::string templateText;
    std::string page;
};

class TemplatePages : public test::TemplateFixture {
protected:
    // Fatal texts are not cleared between cases; the six cases in the unknown-marker test leave
    // six texts. So callers check FatalTexts once, after the whole list has run.
    void ExpectPages(const std::vector<FillCase>& cases) {
        for (const FillCase& c : cases) {
            ResetState();
            EXPECT_EQ(Fill(c.templateText), c.page) << c.name;
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.message();
        }
    }
    // The folder path joined to a file name, as messages name it; the default is the template that
    // plain Fill reports against.
    std::string TemplatePath(const std::string& name = "TextTemplate.htm") const { return TemplateFolder() + name; }
};

// Every template line end comes out as CRLF, even when the last line has none. The -RSS form
// escapes the apostrophe as &apos;. Bytes above 127 are copied as they are.
TEST_F(TemplatePages, CopiesTextAndReplacesMarkers) {
    ExpectPages({
        {"markers among text", "a <!--Quillmark Slug --> b <!--Quillmark Show --> c\r\n",
         "a Council vote b Bob's Hour c\r\n"},
        {"any case", "<!--Quillmark slug -->|<!--Quillmark SHOW -->\r\n", "Council vote|Bob's Hour\r\n"},
        {"lines without markers", "<html>\r\n\r\n<body>\r\n", "<html>\r\n\r\n<body>\r\n"},
        {"line feeds alone become CRLF", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"last line without its end", "<!--Quillmark Writer -->", "Ann\r\n"},
        {"markers side by side", "<!--Quillmark Slug --><!--Quillmark Writer -->\r\n", "Council voteAnn\r\n"},
        {"closer text after a marker", "<!--Quillmark Slug -->-->\r\n", "Council vote-->\r\n"},
        {"feed form", "<!--Quillmark Show-RSS -->\r\n", "Bob&apos;s Hour\r\n"},
        {"Filename Chars", "<!--Quillmark Filename Chars 0,3 -->\r\n", "0004\r\n"},
        {"cp1252 bytes pass as they are", "caf\xe9 \x93<!--Quillmark Slug -->\x94\r\n",
         "caf\xe9 \x93" "Council vote\x94\r\n"},
        {"empty template", "", ""},
    });
    // None of the markers above is unknown, so nothing fatal may be reported.
    EXPECT_TRUE(FatalTexts().empty());
}

// An unknown marker is copied into the page unchanged and reported. Stray entry and list ends have
// their own wording, which has no file name. A lone End Replace is reported as an unknown name.
TEST_F(TemplatePages, UnknownAndMalformedMarkersStayAndAreReported) {
    ExpectPages({
        {"unknown", "x <!--Quillmark Nothing --> y\r\n", "x <!--Quillmark Nothing --> y\r\n"},
        {"unknown feed form", "<!--Quillmark Nothing-RSS -->\r\n", "<!--Quillmark Nothing-RSS -->\r\n"},
        {"empty name", "<!--Quillmark  -->\r\n", "<!--Quillmark  -->\r\n"},
        {"stray entry end", "<!--Quillmark End Ordered Entry -->\r\n", "<!--Quillmark End Ordered Entry -->\r\n"},
        {"stray list end", "<!--Quillmark end ordered list -->\r\n", "<!--Quillmark end ordered list -->\r\n"},
        {"stray region end", "<!--Quillmark End Replace -->\r\n", "<!--Quillmark End Replace -->\r\n"},
    });
    // Suffix shared by every message that names the template file.
    const std::string in = " in text template file " + TemplatePath() + ".";
    EXPECT_EQ(FatalTexts(), (std::vector<std::string>{
                                "Unrecognized macro name Nothing" + in,
                                "Unrecognized macro name Nothing-RSS" + in,
                                "Unrecognized macro name " + in,
                                "End Ordered Entry not valid outside of Begin/End Ordered Entry context.",
                                "end ordered list not valid without a Begin Ordered List.",
                                "Unrecognized macro name End Replace" + in,
                            }));
}

// A marker counts only if it closes with " -->", blank included; otherwise the rest is copied as
// text. Such a marker goes to the notes, not to the fatal texts.
TEST_F(TemplatePages, MarkerWithoutCloserIsCopiedAsText) {
    ExpectPages({{"no closer", "a <!--Quillmark Slug -- b\r\n", "a <!--Quillmark Slug -- b\r\n"},
                 {"closer without its blank", "<!--Quillmark Slug-->\r\n", "<!--Quillmark Slug-->\r\n"},
                 {"after a good one", "<!--Quillmark Slug --> <!--Quillmark Show\r\n",
                  "Council vote <!--Quillmark Show\r\n"}});
    // One note per case, so three identical notes.
    EXPECT_EQ(Notes(), std::vector<std::string>(3, "Corrupt macro definition in TextTemplate file " +
                                                       TemplatePath() + "."));
    EXPECT_TRUE(FatalTexts().empty());
}

TEST_F(TemplatePages, ConditionalSections) {
    // Slug is not empty, so the If branch shows "yes"; once the slug is cleared below, the Else
    // branch shows "no".
    const std::string ifSlug = "<!--Quillmark If Slug -->yes<!--Quillmark Else -->no<!--Quillmark EndIf -->\r\n";
    // With slug and writer set, the page is ABDF. The inner If in the hidden Else still decides by
    // itself, so F shows. With both cleared it is CEGH, because each EndIf brings back the state
    // that held before its If.
    const std::string nested =
        "<!--Quillmark If Slug -->A<!--Quillmark If Writer -->B<!--Quillmark Else -->C<!--Quillmark EndIf -->"
        "D<!--Quillmark Else -->E<!--Quillmark If Writer -->F<!--Quillmark Else -->G<!--Quillmark EndIf -->"
        "H<!--Quillmark EndIf -->\r\n";
    // In "false section drops its lines", the line end after If User2 is hidden along with the
    // hidden line, and only the EndIf line's "\r\n" comes out before "after". The If on an unknown
    // name shows its section and reports nothing.
    ExpectPages({
        {"true", ifSlug, "yes\r\n"},
        {"over lines", "<!--Quillmark If Slug -->\r\nshown\r\n<!--Quillmark EndIf -->\r\nafter\r\n",
         "\r\nshown\r\n\r\nafter\r\n"},
        {"false section drops its lines",
         "<!--Quillmark If User2 -->\r\nhidden <!--Quillmark Slug -->\r\n<!--Quillmark EndIf -->\r\nafter\r\n",
         "\r\nafter\r\n"},
        {"nested, both true", nested, "ABDF\r\n"},
        {"not a macro changes nothing", "<!--Quillmark If Nothing -->x<!--Quillmark EndIf -->\r\n", "x\r\n"},
        {"feed form", "<!--Quillmark If Slug-RSS -->x<!--Quillmark EndIf -->\r\n", "x\r\n"},
        {"blocks and unknown markers in a false section",
         "<!--Quillmark If User2 --><!--Quillmark Story --><!--Quillmark Nothing -->"
         "<!--Quillmark Begin Replace a b --><!--Quillmark EndIf -->z\r\n",
         "z\r\n"},
        {"If without EndIf hides the rest", "a<!--Quillmark If User2 -->\r\nb\r\nc\r\n", "a"},
    });
    // A conditional on an unknown name raises no fatal text.
    EXPECT_TRUE(FatalTexts().empty());
    // Clearing slug and writer makes If Slug and If Writer both false for the two cases that
    // follow.
    values.slug.clear();
    header.m_strWriter.clear();
    ExpectPages({{"false", ifSlug, "no\r\n"}, {"nested, outer false", nested, "CEGH\r\n"}});
}

// An If decides alone until its EndIf, inside a hidden section too, and an
// Else turns its own If round.
TEST_F(TemplatePages, AnIfInsideAHiddenSectionDecidesAlone) {
    // An empty User1 makes every If User1 below false.
    descriptor.m_strUser[0] = "";
    ExpectPages({
        {"If true inside If false",
         "<!--Quillmark If User1 -->\r\n<!--Quillmark If Slug -->\r\nshown\r\n<!--Quillmark EndIf -->\r\n"
         "<!--Quillmark EndIf -->\r\nafter\r\n",
         "\r\nshown\r\n\r\nafter\r\n"},
        {"Else inside If false",
         "<!--Quillmark If User1 --><!--Quillmark If User1 -->a<!--Quillmark Else -->b<!--Quillmark EndIf -->"
         "<!--Quillmark EndIf -->c\r\n",
         "bc\r\n"},
        {"Else of the outer one shows its nested section",
         "<!--Quillmark If User1 -->a<!--Quillmark Else --><!--Quillmark If Slug -->shown<!--Quillmark EndIf -->"
         "<!--Quillmark EndIf -->\r\n",
         "shown\r\n"},
        {"the outer EndIf brings back what was before it",
         "<!--Quillmark If User1 --><!--Quillmark If Slug -->x<!--Quillmark EndIf -->y<!--Quillmark EndIf -->z\r\n",
         "xz\r\n"},
    });
}

// An Else with no If hides everything after it, line ends included, so only "a" remains. An EndIf
// with no If shows output again. Each is reported once.
TEST_F(TemplatePages, ElseAndEndIfWithoutIf) {
    ExpectPages({{"Else alone turns output off", "a<!--Quillmark Else -->b\r\nc\r\n", "a"},
                 {"EndIf alone turns it on", "<!--Quillmark EndIf -->a\r\n", "a\r\n"}});
    EXPECT_EQ(FatalTexts(), (std::vector<std::string>{"Else macro without If macro.", "EndIf macro without If macro."}));
}

// With templateName set, only markers inside the section of that name are expanded, and sections
// nested in it too. Section names match whatever their case. The switch markers themselves stay in
// the page.
TEST_F(TemplatePages, NamedSectionsOnlyExpandTheAliasSection) {
    const std::string text =
        "<!--Quillmark Slug -->\r\n"
        "<!--Quillmark Template Name News begin -->\r\n"
        "news <!--Quillmark Slug -->\r\n"
        "<!--Quillmark Template Name Sports begin --><!--Quillmark Show --><!--Quillmark Template Name Sports end -->\r\n"
        "<!--Quillmark Template Name news END -->\r\n"
        "plain <!--Quillmark Writer -->\r\n";
    // Only the News section is expanded; the Slug and Writer markers outside it remain as text.
    story.options.templateName = "News";
    ResetState();
    EXPECT_EQ(Fill(text),
              "<!--Quillmark Slug -->\r\n"
              "<!--Quillmark Template Name News begin -->\r\n"
              "news Council vote\r\n"
              "<!--Quillmark Template Name Sports begin -->Bob's Hour<!--Quillmark Template Name Sports end -->\r\n"
              "<!--Quillmark Template Name news END -->\r\n"
              "plain <!--Quillmark Writer -->\r\n");
    // With no name set, every marker in the text is expanded.
    story.options.templateName.clear();
    ResetState();
    EXPECT_EQ(Fill(text),
              "Council vote\r\n"
              "<!--Quillmark Template Name News begin -->\r\n"
              "news Council vote\r\n"
              "<!--Quillmark Template Name Sports begin -->Bob's Hour<!--Quillmark Template Name Sports end -->\r\n"
              "<!--Quillmark Template Name news END -->\r\n"
              "plain Ann\r\n");
    EXPECT_TRUE(FatalTexts().empty());
}

// A switch must end in "begin" or "end"; "start", a missing word or any other word gets reported
// and the line kept. As the expectations show, the malformed switch naming Sports raises nothing.
TEST_F(TemplatePages, MalformedSectionSwitchesAreReported) {
    story.options.templateName = "News";
    ResetState();
    const std::string page = Fill(
        "<!--Quillmark Template Name News -->\r\n"
        "<!--Quillmark Template Name News x -->\r\n"
        "<!--Quillmark Template Name News start -->\r\n"
        "<!--Quillmark Template Name Sports start -->\r\n");
    // These reports do not make the fill fail.
    EXPECT_TRUE(status.ok());
    const std::string in = " in text template file " + TemplatePath() + ".";
    EXPECT_EQ(FatalTexts(), (std::vector<std::string>{
                                "Improperly formatted macro Template Name News" + in,
                                "Improperly formatted macro Template Name News x" + in,
                                "Improperly formatted macro Template Name News start" + in,
                            }));
    // The malformed switch line stays in the page as text.
    EXPECT_NE(page.find("<!--Quillmark Template Name News x -->\r\n"), std::string::npos);
}

// Story writes the body lines, each ending in CRLF. In "story body" the template's own line end
// then adds the blank line before "</p>". TextFile writes the FILESLUG and FILESHOW header lines
// first. In "twice" the final "\r\n" is the template line's end.
TEST_F(TemplatePages, StoryBlocks) {
    ExpectPages({
        {"story body", "<p>\r\n<!--Quillmark Story -->\r\n</p>\r\n",
         "<p>\r\nThe council met.\r\nIt voted.\r\n\r\n</p>\r\n"},
        {"whole text", "<!--Quillmark TextFile -->",
         "FILESLUG:Council vote\r\nFILESHOW:Bob's Hour\r\nThe council met.\r\nIt voted.\r\n\r\n"},
        {"feed form", "<!--Quillmark textfile-rss -->",
         "FILESLUG:Council vote\r\nFILESHOW:Bob&apos;s Hour\r\nThe council met.\r\nIt voted.\r\n\r\n"},
        {"twice", "<!--Quillmark Story --><!--Quillmark Story-RSS -->",
         "The council met.\r\nIt voted.\r\nThe council met.\r\nIt voted.\r\n\r\n"},
    });
    // A story without header lines is written whole. Its text is HTML-escaped, so a marker inside
    // it becomes plain text and starts no region.
    test::WriteWholeFile(dir / "story.txt", "No header <!--Quillmark Begin Replace x y -->\r\nFILEABCD:line\r\n");
    ExpectPages({{"text without a header, marker in it", "<!--Quillmark Story -->",
                  "No header &lt;!--Quillmark Begin Replace x y --&gt;\r\nFILEABCD:line\r\n\r\n"}});
}

// An ordered list region is copied as it is, entry markers included; only the Slug after it is
// expanded.
TEST_F(TemplatePages, OrderedListRegionPassesThrough) {
    const std::string list =
        "before\r\n"
        "<!--Quillmark Begin Ordered List 5 Descending -->\r\n"
        "<!--Quillmark Entry Date 12/08/2025 -->\r\n"
        "<!--Quillmark Entry Slug Old story -->\r\n"
        "<p>Old story</p>\r\n"
        "<!--Quillmark End Ordered Entry -->\r\n"
        "<!--Quillmark End Ordered List -->\r\n"
        "after <!--Quillmark Slug -->\r\n";
    const std::string page = Fill(list);
    EXPECT_TRUE(status.ok());
    // Everything before "after" is unchanged.
    EXPECT_EQ(page, list.substr(0, list.rfind("after")) + "after Council vote\r\n");
    EXPECT_TRUE(FatalTexts().empty());
}

// The old region content is dropped and rebuilt from Item.htm. Only lines made of a bracketed name
// alone are purged, and only if an Entry Linked marker noted that name. A line with a leading
// blank does not count, nor does an un-noted name or "[]". Blanks inside the brackets are trimmed.
TEST_F(TemplatePages, ReplacedRegionIsRebuiltFromItsTemplate) {
    WriteTemplate("Item.htm", "<li><!--Quillmark Slug --></li>\r\n");
    const std::string page = Fill(
        "<ul>\r\n"
        "<!--Quillmark Begin Replace Item.htm ItemLink.htm -->\r\n"
        "<li>old</li>\r\n"
        "[old.mp3]\r\n"
        "[ photo one.jpg ]\r\n"
        "[]\r\n"
        " [not.mp3]\r\n"
        "[victim2.txt]\r\n"
        "<!--Quillmark Entry Linked old.mp3 -->\r\n"
        "<!--Quillmark Entry Linked photo one.jpg -->\r\n"
        "<!--Quillmark Entry Linked not.mp3 -->\r\n"
        "<!--Quillmark End Replace -->\r\n"
        "</ul>\r\n");
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(page,
              "<ul>\r\n"
              "<!--Quillmark Begin Replace Item.htm ItemLink.htm -->\r\n"
              "<li>Council vote</li>\r\n"
              "<!--Quillmark End Replace -->\r\n"
              "</ul>\r\n");
    // Only the noted copies on "[name]" lines of their own: never a line
    // such as a writer's bracketed name, which the region did not note.
    EXPECT_EQ(purger.purged, (std::vector<std::string>{"old.mp3@10", "photo one.jpg@10"}));
}

// With this option set, the region is still rebuilt but nothing is purged.
TEST_F(TemplatePages, ReplacedRegionKeepsOldLinkedFilesWhenTheAliasSaysSo) {
    WriteTemplate("Item.htm", "new\r\n");
    story.options.dontPurgeOldLinkedFiles = true;
    // The old "[old.mp3]" line would be purged without the option.
    Fill("<!--Quillmark Begin Replace Item.htm x -->\r\n[old.mp3]\r\n<!--Quillmark End Replace -->\r\n");
    EXPECT_TRUE(status.ok());
    EXPECT_TRUE(purger.purged.empty());
}

// Here the End Replace must match its case; "end replace" does not close the region, so the region
// runs to the end of the template and "lost" is dropped. Either way the rebuilt region ends with a
// properly written End Replace. Text after the Begin marker is moved to its own line after the
// region.
TEST_F(TemplatePages, ReplacedRegionEdges) {
    WriteTemplate("Item.htm", "new <!--Quillmark Writer -->\r\n");
    ExpectPages({
        {"the end marker must match exactly",
         "<!--Quillmark Begin Replace Item.htm x -->\r\nold\r\n<!--Quillmark end replace -->\r\nlost\r\n",
         "<!--Quillmark Begin Replace Item.htm x -->\r\nnew Ann\r\n<!--Quillmark End Replace -->\r\n"},
        {"a template ending first ends the region",
         "<!--Quillmark Begin Replace Item.htm x -->\r\nold\r\n",
         "<!--Quillmark Begin Replace Item.htm x -->\r\nnew Ann\r\n<!--Quillmark End Replace -->\r\n"},
        {"text around the marker keeps its own lines",
         "<div><!--Quillmark Begin Replace Item.htm x --></div>\r\n<!--Quillmark End Replace -->\r\n",
         "<div><!--Quillmark Begin Replace Item.htm x -->\r\nnew Ann\r\n<!--Quillmark End Replace -->\r\n</div>\r\n"},
        {"without a link template name",
         "<!--Quillmark Begin Replace Item.htm -->\r\n<!--Quillmark End Replace -->\r\n",
         "<!--Quillmark Begin Replace Item.htm -->\r\nnew Ann\r\n<!--Quillmark End Replace -->\r\n"},
    });
}

// Fills a page whose text template is the page itself, as under
// modify_file, and writes the result back as the page.
class ModifiedPage : public TemplatePages {
protected:
    // ResetState comes first so each fill starts from a fresh state. The result is written back,
    // so the next call takes this page as its template.
    std::string FillPage() {
        ResetState();
        const std::string page = FillNamed(PagePath());
        EXPECT_TRUE(status.ok()) << status.message();
        test::WriteWholeFile(PagePath(), page);
        return page;
    }
    // The page path; it sits in a subfolder distinct from the template folder.
    std::string PagePath() const { return dir / "out/News.htm"; }
};

// No page exists at the first fill, so it is seeded from News.htm in the template folder.
// Latest.htm opens a Byline region with no end, and the engine closes it. The ordered list passes
// through unchanged.
TEST_F(ModifiedPage, SecondFillKeepsWhatTheFirstAdded) {
    std::filesystem::create_directories(dir / "out");
    WriteTemplate("Latest.htm", "<h2><!--Quillmark Slug --></h2>\r\n<!--Quillmark Begin Replace Byline.htm x -->\r\n");
    WriteTemplate("Byline.htm", "by <!--Quillmark Writer -->\r\n");
    story.options.templateName = "Top";
    // The alias's default page seeds the page at the first fill.
    WriteTemplate("News.htm",
                  "<html>\r\n"
                  "<p>First published as <!--Quillmark Slug --></p>\r\n"
                  "<!--Quillmark Template Name Top begin -->\r\n"
                  "<p>Updated: <!--Quillmark Slug --></p>\r\n"
                  "<div><!--Quillmark Begin Replace Latest.htm x --></div>\r\n"
                  "<!--Quillmark End Replace -->\r\n"
                  "<!--Quillmark Template Name Top end -->\r\n"
                  "<!--Quillmark Begin Ordered List 5 -->\r\n"
                  "<!--Quillmark End Ordered List -->\r\n"
                  "</html>\r\n");
    // "First published as" keeps its marker because it lies outside the Top section.
    const std::string first = FillPage();
    EXPECT_EQ(first,
              "<html>\r\n"
              "<p>First published as <!--Quillmark Slug --></p>\r\n"
              "<!--Quillmark Template Name Top begin -->\r\n"
              "<p>Updated: Council vote</p>\r\n"
              "<div><!--Quillmark Begin Replace Latest.htm x -->\r\n"
              "<h2>Council vote</h2>\r\n"
              "<!--Quillmark Begin Replace Byline.htm x -->\r\n"
              "by Ann\r\n"
              "<!--Quillmark End Replace -->\r\n"
              "<!--Quillmark End Replace -->\r\n"
              "</div>\r\n"
              "<!--Quillmark Template Name Top end -->\r\n"
              "<!--Quillmark Begin Ordered List 5 -->\r\n"
              "<!--Quillmark End Ordered List -->\r\n"
              "</html>\r\n");

    // Only the replaced regions pick up the new values. The "Updated:" slug was turned into text
    // at the first fill, so it keeps "Council vote".
    values.slug = "Fire downtown";
    header.m_strWriter = "Bo";
    const std::string second = FillPage();
    EXPECT_EQ(second,
              "<html>\r\n"
              "<p>First published as <!--Quillmark Slug --></p>\r\n"
              "<!--Quillmark Template Name Top begin -->\r\n"
              "<p>Updated: Council vote</p>\r\n"
              "<div><!--Quillmark Begin Replace Latest.htm x -->\r\n"
              "<h2>Fire downtown</h2>\r\n"
              "<!--Quillmark Begin Replace Byline.htm x -->\r\n"
              "by Bo\r\n"
              "<!--Quillmark End Replace -->\r\n"
              "<!--Quillmark End Replace -->\r\n"
              "</div>\r\n"
              "<!--Quillmark Template Name Top end -->\r\n"
              "<!--Quillmark Begin Ordered List 5 -->\r\n"
              "<!--Quillmark End Ordered List -->\r\n"
              "</html>\r\n");
    // A third fill with the same values gives the same page, so repeated fills reach a fixed
    // point.
    EXPECT_EQ(FillPage(), second);
    EXPECT_TRUE(FatalTexts().empty());
}

// A value that looks like a marker goes into the page as text and stays
// text at every later fill: it includes nothing and commands nothing.
TEST_F(ModifiedPage, HostileValuesStayText) {
    // The output folder must exist before the page is written into it.
    std::filesystem::create_directories(dir / "out");
    // A real file that a marker in a value will name, so the test can show its text never reaches
    // the page.
    const std::string secret = dir / "secret.htm";
    test::WriteWholeFile(secret, "SECRET\r\n");
    WriteTemplate("Latest.htm", "<!--Quillmark Slug --> / <!--Quillmark Show -->\r\n");
    test::WriteWholeFile(PagePath(),
                         "<p><!--Quillmark Slug --></p>\r\n"
                         "<p><!--Quillmark User1 --></p>\r\n"
                         "<!--Quillmark Begin Replace Latest.htm x -->\r\n"
                         "<!--Quillmark End Replace -->\r\n");
    // The slug names the secret file in a Begin Replace marker; it must come out escaped, not
    // included.
    values.slug = "<!--Quillmark Begin Replace " + secret + " x -->";
    // The user value tries to close the region early; as the expected page shows, its CRLF becomes
    // a blank and its angle brackets are escaped.
    descriptor.m_strUser[0] = "a --> <!--Quillmark End Replace -->\r\n<!--Quillmark Slug -->";
    // Backslashes and cp1252 quotes in a value pass as they are.
    header.m_strShow = "..\\..\\etc \x93q\x94 caf\xe9";
    const std::string shownSlug = "&lt;!--Quillmark Begin Replace " + secret + " x --&gt;";
    const std::string first = FillPage();
    EXPECT_EQ(first,
              "<p>" + shownSlug + "</p>\r\n"
              "<p>a --&gt; &lt;!--Quillmark End Replace --&gt; &lt;!--Quillmark Slug --&gt;</p>\r\n"
              "<!--Quillmark Begin Replace Latest.htm x -->\r\n" +
              shownSlug + " / ..\\..\\etc \x93q\x94 caf\xe9\r\n"
              "<!--Quillmark End Replace -->\r\n");
    // On the second fill the escaped text is read back as plain text, so the page does not change.
    EXPECT_EQ(FillPage(), first);
    // The secret file's text never appears.
    EXPECT_EQ(first.find("SECRET"), std::string::npos);
    EXPECT_TRUE(FatalTexts().empty());
}

// With neither the template nor a default of the same name, the fill fails as notFound and writes
// nothing.
TEST_F(TemplatePages, MissingTemplateFails) {
    const std::string page = FillNamed("Missing.htm");
    EXPECT_EQ(status.code(), Status::Code::notFound);
    EXPECT_EQ(page, "");
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Neither the TextTemplate nor the default TextTemplate exist. " +
                                                     TemplatePath("Missing.htm")});
}

// A default of the same name in the template folder is copied to the missing path unexpanded, and
// then filled.
TEST_F(TemplatePages, MissingTemplateIsSeededFromTheDefault) {
    WriteTemplate("Page.htm", "default <!--Quillmark Slug -->\r\n");
    std::filesystem::create_directories(dir / "site");
    EXPECT_EQ(FillNamed(dir / "site/Page.htm"), "default Council vote\r\n");
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(test::ReadWholeFile(dir / "site/Page.htm"), "default <!--Quillmark Slug -->\r\n");
}

// The copy fails because the target folder does not exist. Only the start of the message is fixed:
// rfind at 0 returning 0 checks it as a prefix.
TEST_F(TemplatePages, DefaultThatCannotBeCopiedFails) {
    WriteTemplate("Page.htm", "default\r\n");
    FillNamed(dir / "no/such/folder/Page.htm");
    EXPECT_FALSE(status.ok());
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0].rfind("Error copying the default text template file to " +
                                        (dir / "no/such/folder/Page.htm") + ". ", 0),
              0u);
}

// A server that refuses: whether the template exists cannot be told, so
// it is opened, which fails.
TEST_F(TemplatePages, TemplateThatCannotBeOpenedFails) {
    FillNamed("ftp://127.0.0.1:1/News.htm|webuser|s3cret|");
    EXPECT_EQ(status.code(), Status::Code::ioError);
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Can't open text template file ftp://127.0.0.1:1/News.htm."});
}

// Templates are held between pages; an operator's edit (same size, a new
// modification time) shows in the next page.
TEST_F(TemplatePages, AnEditedTemplateShowsInTheNextPage) {
    WriteTemplate("TextTemplate.htm", "old <!--Quillmark Slug -->\r\n");
    ASSERT_TRUE(platform::HostFiles().SetModifiedTime(TemplatePath(), std::time(nullptr) - 3600).ok());
    for (int page = 0; page < 2; ++page) {
        ResetState();
        EXPECT_EQ(FillNamed("TextTemplate.htm"), "old Council vote\r\n");
    }
    // "new" and "old" have the same length, so only the new modification time shows the edit.
    WriteTemplate("TextTemplate.htm", "new <!--Quillmark Slug -->\r\n");
    ResetState();
    EXPECT_EQ(FillNamed("TextTemplate.htm"), "new Council vote\r\n");
    EXPECT_TRUE(status.ok());
}

// A missing default link template is copied from the stock folder beneath dir.
TEST_F(TemplatePages, MissingLinkTemplateIsCopiedFromTheStock) {
    std::filesystem::create_directories(dir / "Pressvane/Templates");
    test::WriteWholeFile(dir / "Pressvane/Templates/TextLinkTemplate.htm", "stock link\r\n");
    Fill("x\r\n");
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(test::ReadWholeFile(TemplatePath("TextLinkTemplate.htm")), "stock link\r\n");
    // A missing link template under any other name is not created, and the fill still succeeds.
    FillNamed("TextTemplate.htm", "Absent.htm");
    EXPECT_TRUE(status.ok());
    EXPECT_FALSE(std::filesystem::exists(TemplatePath("Absent.htm")));
}

// The template includes itself. Each level writes "x" and the Begin Replace line until
// kMaxTemplateDepth levels are reached, then the fill fails with invalidArgument and no End
// Replace is written.
TEST_F(TemplatePages, TemplateIncludingItselfStopsAtTheDepthLimit) {
    const std::string text = "x\r\n<!--Quillmark Begin Replace TextTemplate.htm y -->\r\n<!--Quillmark End Replace -->\r\n";
    const std::string page = Fill(text);
    EXPECT_EQ(status.code(), Status::Code::invalidArgument);
    const std::string level = "x\r\n<!--Quillmark Begin Replace TextTemplate.htm y -->\r\n";
    std::string expected;
    for (int i = 0; i < TemplateEngine::kMaxTemplateDepth; ++i) expected += level;
    EXPECT_EQ(page, expected);
    EXPECT_EQ(FatalTexts(), std::vector<std::string>{"Template TextTemplate.htm includes itself, or templates nest "
                                                     "deeper than 8 levels."});
}

// Two templates including each other stop with a single fatal text.
TEST_F(TemplatePages, TemplatesIncludingEachOtherStop) {
    WriteTemplate("A.htm", "<!--Quillmark Begin Replace B.htm x -->\r\n");
    WriteTemplate("B.htm", "<!--Quillmark Begin Replace A.htm x -->\r\n");
    FillNamed("A.htm");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(FatalTexts().size(), 1u);
    // The next fill starts at depth 0 again.
    WriteTemplate("C.htm", "c\r\n");
    EXPECT_EQ(FillNamed("C.htm"), "c\r\n");
    EXPECT_TRUE(status.ok());
}

// The location carries a user name and password after "|"; neither may appear in the message.
TEST_F(TemplatePages, MessagesNeverShowCredentials) {
    story.options.templateFolder = Location::Parse(TemplateFolder() + "|webuser|s3cret|");
    FillNamed("Missing.htm");
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0].find("s3cret"), std::string::npos) << FatalTexts()[0];
    EXPECT_EQ(FatalTexts()[0].find("webuser"), std::string::npos) << FatalTexts()[0];
}

// Builds the fill by hand on real files. Flush must come before Close so that buffered text
// reaches the file. The lone "\n" comes out as CRLF.
TEST_F(TemplatePages, WritesIntoAFile) {
    WriteTemplate("TextTemplate.htm", "a <!--Quillmark Slug -->\n<!--Quillmark Story -->");
    CFTPFile page(access);
    ASSERT_TRUE(page.Open(dir / "page.htm.tmp", platform::File::modeWrite | platform::File::modeCreate));
    CFTPFile storyText(access);
    ASSERT_TRUE(storyText.Open(dir / "story.txt", platform::File::modeRead | platform::File::shareDenyNone));
    FilePageOutput output(page);
    StoryReports reports(messages, reporter, route, values.slug);
    const MacroExpander macros(values, clock);
    // Brace order follows TemplateFill's members: route, story, macros, story text, output,
    // reports, references.
    TemplateFill fill{route, story, macros, storyText, output, reports, references};
    EXPECT_TRUE(engine.FillTemplate(fill, "TextTemplate.htm", "TextLinkTemplate.htm").ok());
    output.Flush();
    EXPECT_TRUE(page.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "page.htm.tmp"), "a Council vote\r\nThe council met.\r\nIt voted.\r\n\r\n");
}

// The pieces are gathered and written in large ones; what is left goes
// when the output does.
TEST_F(TemplatePages, AFileGetsEveryPieceInOrder) {
    CFTPFile page(access);
    ASSERT_TRUE(page.Open(dir / "page.htm.tmp", platform::File::modeWrite | platform::File::modeCreate));
    std::string expected;
    {
        // The inner scope ends output's life before Close, so that whatever it still holds is
        // written first.
        FilePageOutput output(page);
        for (int i = 0; expected.size() < 2 * FilePageOutput::kBufferSize + 100; ++i) {
            // Every tenth piece ends a line: "0,1,…,9\r\n" and so on.
            const std::string piece = std::to_string(i) + (i % 10 == 9 ? "\r\n" : ",");
            output.Write(piece);
            expected += piece;
        }
    }
    EXPECT_TRUE(page.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "page.htm.tmp"), expected);
}

}  // namespace
}  // namespace pv
