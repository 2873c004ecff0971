// The Delete of an archived story, end to end: stories go to an archive
// alias whose pages get fresh numbers (News: a page and its audio cut in the
// day folder, a link on the day's story index, a "Text" and an "Audio" row)
// and to a front page kept from story to story (Front: an ordered list).
// A later Delete of a slug takes every page filed under it off the archive -
// page, cut, link and rows - and every entry of it off the front page, and
// touches nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "support/ArchiveDatabases.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kMarker = "<!--Quillmark Add new links before this line -->";
const std::string kTail = "</body></html>\r\n";

class Withdrawal : public ::testing::Test {
protected:
    Withdrawal() {
        for (const char* folder : {"Pressvane", "in", "archive", "site", "templates/News", "templates/Front", "cuts",
                                   "system"})
            fs::create_directories(work.Path() / folder);
        test::InstallMasterDatabase(work.Folder());
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[ONHOLD]\r\nWarn-via-PINWELL=No\r\n[MoveFiles]\r\nIn0=" +
                                 work.Folder() +
                                 "in/\r\nOut0=\r\nProcessDatFiles0=No\r\nProcessTxtFiles0=Yes\r\nAliases0=News,Front\r\n"
                                 "ScanTwice0=No\r\nMakeSurePathsExist0=Yes\r\n");
        Aliases("");
        test::WriteWholeFile(work / "system/CusDir32.dat", "Cuts;" + work.Folder() + "cuts/\r\n");
        for (const char* cut : {"cuts/vote.wav", "cuts/storm.wav"})
            test::WriteWholeFile(work / cut, test::PcmWav(1, 8000, 16, 1600));
        // What a page names outside the storage folder, which no withdrawal
        // may reach.
        test::WriteWholeFile(work / "keep.wav", "outside the archive");
        Templates();
    }

    // News archives numbered pages (with the options given), Front keeps a
    // front page.
    void Aliases(const std::string& newsOptions) {
        test::WriteWholeFile(work / "Pressvane/DBFolder.dat",
                             "News;database=archive/News.mdb;output_file_extension=.htm;" + newsOptions +
                                 "template_directory=" + work.Folder() +
                                 "templates/News/\r\nFront;output_filename=site/Front.htm;modify_file;"
                                 "template_directory=" + work.Folder() + "templates/Front/\r\n");
    }

    void Templates() {
        const std::string news = work.Folder() + "templates/News/";
        test::WriteWholeFile(news + "TextTemplate.htm", "<html><body><h1><!--Quillmark Slug --></h1>\r\n"
                                                        "<!--Quillmark Story -->\r\n" + kTail);
        test::WriteWholeFile(news + "TextLinkTemplatewav.htm",
                             "<a class=\"cut\" href=\"<!--Quillmark LinkedFilename -->\">cut</a>");
        test::WriteWholeFile(news + "TextLinkTemplate.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">link</a>");
        for (const char* kind : {"DBYear", "DBMonth", "StorageYear", "StorageMonth", "StorageDay", "Story"}) {
            test::WriteWholeFile(news + kind + "IndexTemplate.htm",
                                 "<html><body><ul>\r\n" + kMarker + "\r\n</ul>\r\n" + kTail);
            const std::string href = std::string(kind) == "Story" ? "<!--Quillmark TextFilename -->" : "Index.htm";
            test::WriteWholeFile(news + kind + "IndexLinkTemplate.htm",
                                 "<li><a href=\"" + href + "\"><!--Quillmark Slug --></a></li>\r\n");
        }
        const std::string front = work.Folder() + "templates/Front/";
        test::WriteWholeFile(front + "Front.htm", "<html><body><ul>\r\n"
                                                  "<!--Quillmark Begin Ordered List Fixed Descending 10 FrontEntry.htm "
                                                  "FrontEntryLink.htm -->\r\n<!--Quillmark End Ordered List -->\r\n"
                                                  "</ul>\r\n" + kTail);
        test::WriteWholeFile(front + "FrontEntry.htm", "<li><!--Quillmark Slug --></li>\r\n");
        test::WriteWholeFile(front + "FrontEntryLink.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">link</a>");
    }

    // A story written a minute ago, so that the scan takes it.
    void Submit(const std::string& title, const std::string& slug, const std::string& command,
                const std::string& body) {
        const std::string path = work / ("in/" + title + ".txt");
        test::WriteWholeFile(path, "TQ32_SCRIPT1\r\nFILESLUG:" + slug + "\r\nFILEWRIT:desk\r\nFILEDATE:03/09/2026\r\n"
                                   "FILECMD1:" + command + "\r\n" + body);
        fs::last_write_time(path, fs::file_time_type::clock::now() - 1min);
    }
    // Two stories of one slug (each its own page, each copying the cut) and
    // one of another.
    void PublishThree() {
        const std::string hostile = "Also [../../../../../keep.wav] and [" + work.Folder() + "keep.wav].\r\n";
        Submit("a-vote", "Council vote", "Add", "The council voted.\r\n[" + work.Folder() + "cuts/vote.wav]\r\n" + hostile);
        Submit("b-vote-again", "Council vote", "Add", "The council voted again.\r\n[" + work.Folder() + "cuts/vote.wav]\r\n");
        Submit("c-storm", "Harbour storm", "Add", "The harbour closed.\r\n[" + work.Folder() + "cuts/storm.wav]\r\n");
        ASSERT_EQ(Run(), 0) << Output();
        ASSERT_TRUE(fs::is_empty(work.Path() / "in")) << Output();
        ASSERT_EQ(Rows("SELECT \"Slug\" FROM \"Text\" ORDER BY \"ID\";"),
                  "Council vote\nCouncil vote\nHarbour storm\n");
        ASSERT_EQ(Rows("SELECT count(DISTINCT \"TextID\") FROM \"Audio\";"), "3\n");
    }

    int Run() {
        std::vector<std::string> argv{PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"};
        test::ChildProcess child(argv, scratch / "out.txt",
                                 {"TEMP=" + temp.Path().string(), "PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()});
        return child.Wait(120s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::string Rows(const std::string& sql) const { return test::SqliteRows(work.Folder() + "archive/News.mdb", sql); }

    // The files of the archive's storage tree, the cuts and the working
    // folder's own, by path relative to the working folder, with their bytes
    // (all but the database, the front page, the input and the settings).
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work.Path())) {
            const std::string path = fs::relative(entry.path(), work.Path()).string();
            if (!entry.is_regular_file() || path.starts_with("Pressvane/") || path.starts_with("in/") ||
                path.starts_with("archive/News.mdb") || path.starts_with("site/") || path.starts_with("Backups/"))
                continue;
            const std::string bytes = test::ReadWholeFile(entry.path().string());
            // Audio as its size and a digest, so that a failure stays readable.
            files[path] = path.ends_with(".wav") ? std::to_string(bytes.size()) + " bytes, digest " +
                                                       std::to_string(std::hash<std::string>{}(bytes))
                                                 : bytes;
        }
        return files;
    }
    // The day folder of the archive's pages (relative) and its pages by slug.
    std::string DayFolder() const {
        const std::string row = Rows("SELECT \"YearAndMonthArchived\" || '/' || \"DayArchived\" FROM \"Text\" LIMIT 1;");
        std::string day = "archive/Files/" + row.substr(0, row.size() - 1) + "/";
        for (char& c : day)
            if (c == '\\') c = '/';
        return day;
    }
    std::vector<std::string> PagesOf(const std::string& slug) const {
        std::vector<std::string> pages;
        const std::string rows = Rows("SELECT \"TextFilename\" FROM \"Text\" WHERE \"Slug\" = '" + slug + "' ORDER BY \"ID\";");
        for (size_t start = 0, end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1)
            pages.push_back(DayFolder() + rows.substr(start, end - start));
        return pages;
    }
    // The cut a page links to ("href" of its class "cut"), in the day folder.
    std::string CutOf(const std::string& page) const {
        const std::string text = test::ReadWholeFile(work / page);
        const std::string start = "<a class=\"cut\" href=\"";
        const size_t at = text.find(start);
        if (at == std::string::npos) return {};
        const size_t from = at + start.size();
        return DayFolder() + text.substr(from, text.find('"', from) - from);
    }
    std::string Front() const { return test::ReadWholeFile(work / "site/Front.htm"); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    }

    test::TempDir work;
    test::TempDir scratch;
    test::TempDir temp;  // the service's $TEMP
};

// Both pages of the slug go with their cuts, their links and their rows, and
// both of its front-page entries; the other story, the cuts' sources and
// what the pages named outside the archive stay as they were; no page or row
// is written, no number drawn.  A Delete of a slug the archive does not
// know removes nothing, and both Deletes leave the input folder.
TEST_F(Withdrawal, ADeleteTakesEveryPageOfItsSlugAndNothingElse) {
    PublishThree();
    const std::vector<std::string> votes = PagesOf("Council vote");
    const std::vector<std::string> storm = PagesOf("Harbour storm");
    ASSERT_EQ(votes.size(), 2u);
    ASSERT_EQ(storm.size(), 1u);
    std::map<std::string, std::string> expected = Files();
    const std::string index = DayFolder() + "Index.htm";
    ASSERT_EQ(Count(expected[index], "<li>"), 3) << expected[index];
    EXPECT_EQ(Count(Front(), "<li>Council vote</li>"), 2) << Front();
    for (const std::string& page : votes) {
        const std::string cut = CutOf(page);
        ASSERT_TRUE(expected.count(cut)) << page << " links to " << cut;
        expected.erase(cut);
        expected.erase(page);
    }
    ASSERT_TRUE(expected.count(CutOf(storm[0])));
    expected[index] = "<html><body><ul>\r\n<li><a href=\"" + fs::path(storm[0]).filename().string() +
                      "\">Harbour storm</a></li>\r\n" + kMarker + "\r\n</ul>\r\n" + kTail;

    Submit("d-withdraw", "Council vote", "Delete", "Published in error.\r\n");
    Submit("e-unknown", "No such story", "Delete", "Never published.\r\n");
    ASSERT_EQ(Run(), 0) << Output();

    EXPECT_EQ(Files(), expected) << Output();
    EXPECT_EQ(Rows("SELECT \"Slug\" FROM \"Text\";"), "Harbour storm\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Audio\" WHERE \"TextID\" IN (SELECT \"TextID\" FROM \"Text\");"), "1\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Audio\";"), "1\n");
    EXPECT_EQ(Count(Front(), "<li>"), 1) << Front();
    EXPECT_EQ(Count(Front(), "<li>Harbour storm</li>"), 1) << Front();
    EXPECT_TRUE(fs::is_empty(work.Path() / "in")) << Output();
    EXPECT_NE(Output().find("No story with the slug No such story is filed in the archive of alias News"),
              std::string::npos)
        << Output();
}

// A withdrawal cut short after its first page (link, cut and page gone, the
// rows still there, the Delete still waiting) is finished by the retry.
TEST_F(Withdrawal, TheRetryOfAWithdrawalCutShortFinishesIt) {
    PublishThree();
    const std::vector<std::string> votes = PagesOf("Council vote");
    ASSERT_EQ(votes.size(), 2u);
    const std::string index = DayFolder() + "Index.htm";
    std::string links = test::ReadWholeFile(work / index);
    const std::string first = fs::path(votes[0]).filename().string();
    const size_t line = links.find("<li><a href=\"" + first + "\"");
    ASSERT_NE(line, std::string::npos) << links;
    links.erase(line, links.find("\r\n", line) + 2 - line);
    test::WriteWholeFile(work / index, links);
    const std::string cut = CutOf(votes[1]);
    fs::remove(work / CutOf(votes[0]));
    fs::remove(work / votes[0]);

    Submit("d-withdraw", "Council vote", "Delete", "Published in error.\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_FALSE(fs::exists(work / votes[1]));
    EXPECT_FALSE(fs::exists(work / cut));
    EXPECT_EQ(Count(test::ReadWholeFile(work / index), "<li>"), 1) << test::ReadWholeFile(work / index);
    EXPECT_EQ(Rows("SELECT \"Slug\" FROM \"Text\";"), "Harbour storm\n");
    EXPECT_TRUE(fs::is_empty(work.Path() / "in")) << Output();
}

// Cuts that keep their names: two stories of one day link to the same
// copy, which stays when one of them is withdrawn.
TEST_F(Withdrawal, ACutAnotherStoryLinksStays) {
    Aliases("dont_modify_attachment_filenames;");
    Submit("a-vote", "Council vote", "Add", "The council voted.\r\n[" + work.Folder() + "cuts/vote.wav]\r\n");
    Submit("b-reaction", "Reaction", "Add", "The mayor on the vote.\r\n[" + work.Folder() + "cuts/vote.wav]\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    const std::vector<std::string> vote = PagesOf("Council vote"), reaction = PagesOf("Reaction");
    ASSERT_EQ(vote.size(), 1u);
    ASSERT_EQ(reaction.size(), 1u);
    ASSERT_EQ(CutOf(vote[0]), DayFolder() + "vote.wav");
    ASSERT_EQ(CutOf(reaction[0]), DayFolder() + "vote.wav");
    const std::string page = test::ReadWholeFile(work / reaction[0]);

    Submit("d-withdraw", "Council vote", "Delete", "Published in error.\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_FALSE(fs::exists(work / vote[0]));
    EXPECT_TRUE(fs::exists(work / (DayFolder() + "vote.wav")));
    EXPECT_EQ(test::ReadWholeFile(work / reaction[0]), page);
    EXPECT_EQ(Rows("SELECT \"Slug\" FROM \"Text\";"), "Reaction\n");
}

}  // namespace
}  // namespace pv
