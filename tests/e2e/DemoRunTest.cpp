// The README's demo (scripts/run-demo, what "make demo" runs) on the example
// newsroom, twice into one folder: the front page, as a browser shows it,
// lists the three stories newest first, and every link of the published
// site - from the front page down through the archive's index pages to the
// story pages and their audio cuts - reaches a file that is there; the
// archive database holds one row per story and one per cut (read with the
// sqlite3 tool); and the second run starts from the example as it is, so
// it ends exactly where the first one did.  The RSS feed beside the front
// page is well-formed XML (xmllint) and carries the same stories.  A front
// page replaced by other text comes back from its backup.
// GCC 12 warns wrongly of std::regex internals in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <algorithm>
#include <regex>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "support/ArchiveDatabases.h"
#include "support/Browser.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/XmlCheck.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The example's stories, in the order they are published (by file name).
const std::vector<std::string> kSlugs = {"Council backs the new bridge", "Storm closes the harbour",
                                         "School choir wins the regional prize"};

struct Link {
    std::string href;
    std::string text;
};

// The links of a piece of HTML, in order: href and the link's text.
std::vector<Link> Links(const std::string& html) {
    std::vector<Link> links;
    for (size_t at = html.find("<a "); at != std::string::npos; at = html.find("<a ", at + 1)) {
        const size_t tagEnd = html.find('>', at), href = html.find(" href=\"", at);
        if (tagEnd == std::string::npos || href == std::string::npos || href > tagEnd) continue;
        const size_t hrefStart = href + 7, hrefEnd = html.find('"', hrefStart), close = html.find("</a>", tagEnd);
        if (hrefEnd == std::string::npos || close == std::string::npos) continue;
        links.push_back({html.substr(hrefStart, hrefEnd - hrefStart), html.substr(tagEnd + 1, close - tagEnd - 1)});
    }
    return links;
}

// The text with every moment it shows left out: the pages keep each in a
// <time> element (its datetime attribute and what it shows), the feed in
// <pubDate>.
std::string WithoutUpdateTimes(std::string text) {
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<time datetime=\"", "</time>"},
                                      {"<pubDate>", "</pubDate>"}}) {
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const size_t end = text.find(close, at);
            if (end == std::string::npos) break;
            text.replace(at, end + close.size() - at, open + "(time)" + close);
        }
    }
    return text;
}

// The text between the first `from` and the next `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    if (start == std::string::npos) return {};
    const size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}

class DemoRun : public ::testing::Test {
protected:
    // What run-demo printed; fails the test when it did not end well.
    std::string RunDemo() {
        const std::string build = fs::path(PRESSVANE_BIN).parent_path().string();
        test::ChildProcess child({"/bin/bash", std::string(PRESSVANE_SOURCE_DIR) + "/scripts/run-demo", build, demo},
                                 scratch / "demo.txt");
        const int exitCode = child.Wait(300s);
        const std::string output = test::ReadWholeFile(scratch / "demo.txt");
        EXPECT_EQ(exitCode, 0) << output;
        return output;
    }
    std::string Path(const std::string& relative) const { return demo + "/" + relative; }
    std::string Rows(const std::string& sql) const { return test::SqliteRows(Path("NewsArchive/News.mdb"), sql); }

    // Every file under the demo folder with its bytes, but for the records of
    // the run itself (logs, debug files, the settings written back, the
    // heartbeat), which name the moment they were written.
    std::map<std::string, std::string> Results() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(demo)) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = fs::relative(entry.path(), demo).string();
            if (relative.starts_with("Pressvane/INLOG/") || relative.starts_with("Logs/") ||
                relative.starts_with("Debug ") || relative == "Pressvane/HeartBeat.txt" ||
                relative == "Pressvane/Pressvane.ini" || relative.ends_with(".mdb"))
                continue;
            // The pages and the front page's backups say when they were written.
            files[relative] = WithoutUpdateTimes(test::ReadWholeFile(entry.path().string()));
        }
        return files;
    }

    // Follows every relative link of the pages reachable from the front
    // page; each must lead to a file that is there.  Returns the pages
    // reached (".htm") and the other files linked.
    std::set<std::string> WalkSite() const {
        std::set<std::string> reached;
        std::vector<fs::path> pages{Path("Site/FrontPage.htm")};
        reached.insert(fs::weakly_canonical(pages.front()).string());
        while (!pages.empty()) {
            const fs::path page = pages.back();
            pages.pop_back();
            for (const Link& link : Links(test::ReadWholeFile(page.string()))) {
                const fs::path target = (page.parent_path() / link.href).lexically_normal();
                EXPECT_TRUE(fs::is_regular_file(target)) << page << " links to " << link.href << ", which is not there";
                if (!fs::is_regular_file(target)) continue;
                const std::string key = fs::weakly_canonical(target).string();
                if (reached.insert(key).second && target.extension() == ".htm") pages.push_back(target);
            }
        }
        return reached;
    }

    test::TempDir scratch;
    const std::string demo = scratch / "demo";
};

TEST_F(DemoRun, TheFrontPageListsTheStoriesWhoseArchiveHoldsTheirPagesAndRows) {
    const std::string output = RunDemo();
    const std::string front = Path("Site/FrontPage.htm");
    ASSERT_TRUE(fs::exists(front)) << output;
    // Where the results went, and the address to open.
    EXPECT_NE(output.find("   " + test::FileUrl(front) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("NewsArchive/News.mdb"), std::string::npos) << output;
    EXPECT_NE(output.find("Outbox/headlines-0600.mp3"), std::string::npos) << output;

    // The archive: one row per story, in the order published, each naming a
    // page in the day folder of its row; one row per audio cut.
    const std::string texts = Rows(
        "SELECT \"TextID\", \"Slug\", \"YearAndMonthArchived\" || '\\' || \"DayArchived\" || '\\' || \"TextFilename\" "
        "FROM \"Text\" ORDER BY \"TextID\"");
    std::vector<std::string> pages;
    std::istringstream lines(texts);
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, static_cast<int>(kSlugs.size())) << texts;
        const std::string prefix = std::to_string(row + 1) + "|" + kSlugs[static_cast<size_t>(row)] + "|";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << texts;
        std::string page = "NewsArchive/Files/" + line.substr(prefix.size());
        std::replace(page.begin(), page.end(), '\\', '/');
        ASSERT_TRUE(fs::exists(Path(page))) << page;
        EXPECT_NE(test::ReadWholeFile(Path(page)).find("<h1>" + kSlugs[static_cast<size_t>(row)] + "</h1>"),
                  std::string::npos)
            << page;
        pages.push_back(page);
    }
    ASSERT_EQ(pages.size(), kSlugs.size()) << texts;
    // The cuts as the pages link them: the copies published beside them.
    EXPECT_EQ(Rows("SELECT \"TextID\", \"LinkedFilename\" FROM \"Audio\" ORDER BY \"TextID\""),
              "1|00001_council-vote.wav\n2|00003_harbour-storm.wav\n");
    for (const char* cut : {"00001_council-vote.wav", "00003_harbour-storm.wav"})
        EXPECT_TRUE(fs::exists(Path(fs::path(pages.front()).parent_path().string() + "/" + cut))) << cut;
    // The month's folder as DBFolder.dat writes the database: relative to
    // the working folder, which can move.
    EXPECT_EQ(Rows("SELECT \"Path\" FROM \"Path\""), "NewsArchive\\Files\\\n");
    EXPECT_EQ(Rows("PRAGMA integrity_check"), "ok\n");

    // The front page as a browser shows it: the stories newest first, each
    // headline linking to the story's own page in the archive.
    const test::RenderedPage shown = test::RenderInChromium(front);
    if (shown.Absent()) GTEST_SKIP() << shown.details;
    ASSERT_TRUE(shown.Rendered()) << shown.details;
    const std::vector<Link> listed = Links(Between(shown.dom, "<ol id=\"latest\">", "</ol>"));
    ASSERT_EQ(listed.size(), kSlugs.size()) << shown.dom;
    for (size_t n = 0; n < listed.size(); ++n) {
        SCOPED_TRACE(listed[n].href);
        EXPECT_EQ(listed[n].text, kSlugs[kSlugs.size() - 1 - n]);
        const fs::path page = (fs::path(front).parent_path() / listed[n].href).lexically_normal();
        EXPECT_EQ(page, fs::path(Path(pages[kSlugs.size() - 1 - n])).lexically_normal());
    }

    // Every link of the site reaches a file: the story pages, their cuts
    // (copied beside them) and every index page are reached.
    // The whole archive - every index page, story page and cut - is reached.
    const std::set<std::string> reached = WalkSite();
    size_t archived = 0, cuts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Path("NewsArchive"))) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "News.mdb" || name == "ID.dat" || name == ".keep") continue;
        ++archived;
        cuts += name.ends_with(".wav");
        EXPECT_TRUE(reached.count(fs::weakly_canonical(entry.path()).string())) << entry.path() << " is not linked";
    }
    EXPECT_EQ(archived, 6 + kSlugs.size() + 2) << "six index pages, the story pages and the cuts";
    EXPECT_EQ(cuts, 2u);
    for (const std::string& page : pages) EXPECT_TRUE(reached.count(fs::weakly_canonical(Path(page)).string())) << page;
}

// The feed of alias Feed: the stories newest first, their text written as
// text of the feed (the line break, the café, the quotes, apostrophe and
// "&" of the choir's story), the cuts it links to copied beside it.
TEST_F(DemoRun, TheFeedIsWellFormedXmlWithTheStoriesNewestFirst) {
    const std::string output = RunDemo();
    const std::string feed = Path("Site/news.xml");
    ASSERT_TRUE(fs::exists(feed)) << output;
    const std::optional<std::vector<std::string>> errors = test::XmlFileErrors({feed});
    ASSERT_TRUE(errors) << "xmllint (Debian package libxml2-utils) could not be run";
    EXPECT_EQ(errors->front(), "") << test::ReadWholeFile(feed);

    const std::string text = test::ReadWholeFile(feed);
    std::vector<std::string> titles;
    for (size_t at = text.find("<title>"); at != std::string::npos; at = text.find("<title>", at + 1))
        titles.push_back(Between(text.substr(at), "<title>", "</title>"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Newsroom - the latest stories", kSlugs[2], kSlugs[1], kSlugs[0]}));
    // Each item links to the story's own page.
    std::vector<std::string> links;
    for (size_t at = text.find("<link>"); at != std::string::npos; at = text.find("<link>", at + 1))
        links.push_back(Between(text.substr(at), "<link>", "</link>"));
    ASSERT_EQ(links.size(), 4u) << text;
    for (size_t n = 1; n < links.size(); ++n) {
        EXPECT_NE(test::ReadWholeFile(Path("Site/" + links[n])).find("<h1>" + kSlugs[3 - n] + "</h1>"), std::string::npos)
            << links[n];
    }
    for (const std::string converted :
         {"the caf&#233; owners on Main Street welcomed the decision.&lt;BR&gt;\r\n",
          "Its conductor&apos;s verdict: &quot;Music &amp; patience&quot;.&lt;BR&gt;\r\n"})
        EXPECT_NE(text.find(converted), std::string::npos) << converted << " is not in\n" << text;
    int cuts = 0;
    for (size_t at = text.find("&lt;a href=\""); at != std::string::npos; at = text.find("&lt;a href=\"", at + 1), ++cuts) {
        const std::string href = Between(text.substr(at), "&lt;a href=\"", "\"");
        EXPECT_TRUE(fs::is_regular_file(Path("Site/" + href))) << href;
    }
    EXPECT_EQ(cuts, 2);
}

// Somebody replaces the front page with a notice of their own, long enough
// to count as the page: the next story does not vanish into it.  The page
// comes back from its backup (as it was before the last story), the notice
// is kept beside the backup, a status line says so, and the new story is
// listed on top.
TEST_F(DemoRun, AFrontPageReplacedByOtherTextIsRestoredFromItsBackup) {
    RunDemo();
    const std::string notice =
        "<html><body><p>The newsroom site is closed for maintenance tonight. Please come back tomorrow.</p>"
        "</body></html>\r\n";
    test::WriteWholeFile(Path("Site/FrontPage.htm"), notice);
    // A late story: the council story of the example under a slug of its own.
    for (const std::string extension : {".txt", ".dat"}) {
        std::string late = test::ReadWholeFile(std::string(PRESSVANE_SOURCE_DIR) +
                                               "/examples/newsroom/Stories/0600-council-vote" + extension);
        ASSERT_NE(late.find(kSlugs[0]), std::string::npos) << extension;
        late.replace(late.find(kSlugs[0]), kSlugs[0].size(), "Late story");
        test::WriteWholeFile(Path("Stories/2300-late" + extension), late);
        fs::last_write_time(Path("Stories/2300-late" + extension), fs::file_time_type::clock::now() - 1min);
    }

    test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + demo + "/", "Once", "EasyExit", "/M"},
                             scratch / "late.txt", {"PRESSVANE_RUNTIME_DIR=" + demo}, demo);
    ASSERT_EQ(child.Wait(120s), 0) << test::ReadWholeFile(scratch / "late.txt");
    const std::string front = test::ReadWholeFile(Path("Site/FrontPage.htm"));
    std::vector<std::string> listed;
    for (const Link& link : Links(Between(front, "<ol id=\"latest\">", "</ol>"))) listed.push_back(link.text);
    EXPECT_EQ(listed, (std::vector<std::string>{"Late story", kSlugs[1], kSlugs[0]})) << front;
    EXPECT_EQ(test::ReadWholeFile(Path("Backups/IN2/Front/FrontPage.htm.replaced")), notice);
    std::string log;
    for (const auto& entry : fs::directory_iterator(Path("Pressvane/INLOG")))
        log += test::ReadWholeFile(entry.path().string());
    EXPECT_NE(log.find("had lost the ordered lists of its default page"), std::string::npos) << log;
}

// The example site as a reader meets it in a browser: every page a valid
// HTML5 document (DOCTYPE, so no quirks mode) with the stylesheet, a way
// back to the front page and, below the top, up a level; dates a reader can
// read; a player for each cut with the text around it kept apart.  The
// front page, a story page and an index page are kept as screenshots in
// the build's test-output folder.
TEST_F(DemoRun, TheSiteReadsAsANewsroomsInABrowser) {
    RunDemo();
    const fs::path front = Path("Site/FrontPage.htm");
    const std::set<std::string> reached = WalkSite();
    std::vector<fs::path> pages, indexes, stories;
    for (const std::string& page : reached) {
        if (!page.ends_with(".htm")) continue;
        pages.push_back(page);
        if (fs::path(page).filename() == "Index.htm") indexes.push_back(page);
        else if (page.find("/NewsArchive/Files/") != std::string::npos) stories.push_back(page);
    }
    ASSERT_EQ(indexes.size(), 6u);
    ASSERT_EQ(stories.size(), kSlugs.size());

    // Machine moments (2026-12-13T11:57:43) and month-first dates
    // (03/09/2026) must not show; inside an attribute they may stand.
    const std::regex unreadable(R"(\d{4}-\d\d-\d\dT\d\d|\d\d/\d\d/\d{4})");
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.string());
        const std::string html = test::ReadWholeFile(page.string());
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html.substr(0, 200);
        std::string shown = std::regex_replace(html, std::regex("<[^>]*>"), " ");
        EXPECT_FALSE(std::regex_search(shown, unreadable)) << shown;
        const std::smatch sheet = [&] {
            std::smatch m;
            std::regex_search(html, m, std::regex(R"(<link rel="stylesheet" href="([^"]+)\")"));
            return m;
        }();
        ASSERT_FALSE(sheet.empty()) << "no stylesheet";
        EXPECT_TRUE(fs::is_regular_file((page.parent_path() / sheet[1].str()).lexically_normal())) << sheet[1];
        if (page == fs::weakly_canonical(front)) continue;
        bool toFront = false, upALevel = false;
        for (const Link& link : Links(html)) {
            const fs::path target = fs::weakly_canonical(page.parent_path() / link.href);
            toFront |= target == fs::weakly_canonical(front);
            upALevel |= target.filename() == "Index.htm" && target != page &&
                        page.string().starts_with(target.parent_path().string() + "/");
        }
        EXPECT_TRUE(toFront) << "no way back to the front page";
        if (page != fs::weakly_canonical(Path("NewsArchive/Index.htm"))) {
            EXPECT_TRUE(upALevel) << "no way up";
        }
    }

    // Each cut a story cites plays in the page, and its link starts a word
    // of its own: the story's text before it is not run into it.
    size_t players = 0;
    for (const fs::path& page : stories) {
        const std::string html = test::ReadWholeFile(page.string());
        const std::regex player(R"((.)<span class="cut"><audio controls preload="none" src="([^"]+)\"></audio>)");
        for (std::sregex_iterator it(html.begin(), html.end(), player), end; it != end; ++it, ++players) {
            EXPECT_TRUE(std::isspace(static_cast<unsigned char>((*it)[1].str()[0]))) << it->str();
            EXPECT_TRUE(fs::is_regular_file(page.parent_path() / (*it)[2].str())) << it->str();
        }
    }
    EXPECT_EQ(players, 2u);

    // What a browser shows, kept for a look.
    const fs::path shots = fs::path(PRESSVANE_TEST_OUTPUT_DIR) / "example-site";
    fs::create_directories(shots);
    const std::vector<std::pair<std::string, fs::path>> views = {
        {"front-page.png", front},
        {"story-page.png", stories.front()},
        {"index-page.png", stories.front().parent_path() / "Index.htm"}};
    for (const auto& [name, page] : views) {
        const test::RenderedPage shot = test::ScreenshotInChromium(page.string(), (shots / name).string());
        if (shot.Absent()) GTEST_SKIP() << shot.details;
        EXPECT_TRUE(shot.Rendered()) << shot.details;
        EXPECT_GT(fs::file_size(shots / name), 10000u) << name << " looks blank";
    }
}

TEST_F(DemoRun, ASecondRunStartsFromTheExampleAsItIs) {
    RunDemo();
    const std::map<std::string, std::string> first = Results();
    ASSERT_TRUE(first.count("Site/FrontPage.htm"));
    // What a run leaves (and more that a reader might drop in) is gone
    // before the next run begins.
    test::WriteWholeFile(Path("Stories/0900-late-story.txt"), "TQ32_SCRIPT1\r\nFILESLUG:Late\r\nLate.\r\n");
    test::WriteWholeFile(Path("Site/stray.htm"), "<p>stray</p>\r\n");

    RunDemo();
    const std::map<std::string, std::string> second = Results();
    std::vector<std::string> firstNames, secondNames;
    for (const auto& [name, bytes] : first) firstNames.push_back(name);
    for (const auto& [name, bytes] : second) secondNames.push_back(name);
    EXPECT_EQ(secondNames, firstNames);
    for (const auto& [name, bytes] : second) {
        if (!first.count(name)) continue;
        const bool text = name.ends_with(".htm") || name.ends_with(".txt") || name.ends_with(".dat");
        if (text) {
            EXPECT_EQ(bytes, first.at(name)) << name;
        } else {
            EXPECT_TRUE(bytes == first.at(name)) << name << " differs";
        }
    }
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Text\""), std::to_string(kSlugs.size()) + "\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Audio\""), "2\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Path\""), "1\n");
}

}  // namespace
}  // namespace pv
