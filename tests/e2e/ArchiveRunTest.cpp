// End-to-end runs of the built service on a story archive: alias News files
// its stories in the database archive\News.mdb (relative to the working
// folder), each page in the day's folder under archive\Files\ with the cut
// it links, the five archive index pages and the day's story index linking
// it.  What is in the database is read with the sqlite3 tool.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "support/ArchiveDatabases.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kMarker = "<!--Quillmark Add new links before this line -->";

class ArchiveRun : public ::testing::Test {
protected:
    ArchiveRun() {
        for (const char* folder : {"Pressvane", "in", "archive", "templates", "cuts", "system"})
            fs::create_directories(work.Path() / folder);
        test::InstallMasterDatabase(work.Folder());
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[ONHOLD]\r\nWarn-via-PINWELL=No\r\n[MoveFiles]\r\nIn0=" +
                                 work.Folder() + "in/\r\nOut0=\r\nProcessDatFiles0=No\r\nProcessTxtFiles0=Yes\r\n"
                                 "Aliases0=News\r\nScanTwice0=No\r\nMakeSurePathsExist0=Yes\r\n");
        test::WriteWholeFile(work / "Pressvane/DBFolder.dat", "News;database=archive\\News.mdb;output_file_extension=.htm;"
                                                              "template_directory=" + work.Folder() + "templates/\r\n");
        test::WriteWholeFile(work / "system/CusDir32.dat", "Cuts;" + work.Folder() + "cuts/\r\n");
        test::WriteWholeFile(work / "cuts/cut.wav", test::PcmWav(1, 8000, 16, 1600));
        const std::string templates = work.Folder() + "templates/";
        test::WriteWholeFile(templates + "TextTemplate.htm",
                             "<html><body><h1><!--Quillmark Slug --></h1>\r\n<!--Quillmark Story -->\r\n</body></html>\r\n");
        test::WriteWholeFile(templates + "TextLinkTemplatewav.htm",
                             "<a class=\"cut\" href=\"<!--Quillmark LinkedFilename -->\">cut</a>");
        test::WriteWholeFile(templates + "TextLinkTemplate.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">link</a>");
        for (const char* kind : {"DBYear", "DBMonth", "StorageYear", "StorageMonth", "StorageDay", "Story"}) {
            test::WriteWholeFile(templates + kind + "IndexTemplate.htm", "<ul>\r\n" + kMarker + "\r\n</ul>\r\n");
            test::WriteWholeFile(templates + kind + "IndexLinkTemplate.htm",
                                 "<li><!--Quillmark YearArchived -->/<!--Quillmark MonthArchived -->/"
                                 "<!--Quillmark DayArchived --> <!--Quillmark TextFilename --></li>");
        }
    }

    // A story that links the cut, written a minute ago so that the scan
    // takes it; its header's date has a two-digit year.
    void Submit(const std::string& title, const std::string& slug) {
        const std::string path = work / ("in/" + title + ".txt");
        test::WriteWholeFile(path, "TQ32_SCRIPT1\r\nFILESLUG:" + slug + "\r\nFILEDATE:3/9/26\r\nFILECMD1:Add\r\n"
                                   "The council voted.\r\n[" + work.Folder() + "cuts/cut.wav]\r\n");
        fs::last_write_time(path, fs::file_time_type::clock::now() - 1min);
    }
    int Run() {
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt",
                                 {"TEMP=" + temp.Path().string(), "PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()});
        return child.Wait(120s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    static int Occurrences(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
        return count;
    }
    std::string Database() const { return work / "archive/News.mdb"; }
    std::string Rows(const std::string& sql) const { return test::SqliteRows(Database(), sql); }

    // Every file under archive/ but the database, by its path there.
    std::map<std::string, std::string> ArchiveFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work.Path() / "archive"))
            if (entry.is_regular_file() && entry.path().filename() != "News.mdb")
                files[fs::relative(entry.path(), work.Path() / "archive").string()] =
                    test::ReadWholeFile(entry.path().string());
        return files;
    }

    // This month, as table "Path" names it, and today's folder.
    static std::string ThisMonth(const char* separator) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char text[32];
        std::snprintf(text, sizeof text, "%04d%s%02d", local.tm_year + 1900, separator, local.tm_mon + 1);
        return text;
    }
    static std::string Today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char text[32];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        return text;
    }

    test::TempDir work, scratch, temp;
};

// A database the service may not write (here read-only) fails the story
// before anything of it is live: no page, no cut, no index page links it,
// no row.  Once the database takes rows again the story is published once:
// one page, its rows, each index page linking it once.  The rows hold the
// header's two-digit year as the lists read it, the cut as the page links
// it, and the month's folder as the alias file writes the database.
TEST_F(ArchiveRun, AStoryTheDatabaseCannotTakeNeverGoesLiveAndIsPublishedOnceLater) {
    fs::copy_file(test::MasterDatabase(), Database());
    test::SqliteRun(Database(), "INSERT INTO \"Path\" (\"YearAndMonthArchived\", \"Path\") VALUES ('" +
                                    ThisMonth("\\") + "', 'archive\\Files\\')");
    Submit("vote", "Council vote");
    {
        test::UnwritableFile readOnly(Database());
        if (!readOnly.Possible()) GTEST_SKIP() << "no way to make a file read-only here";
        ASSERT_EQ(Run(), 0) << Output();
    }
    // (The cut copied for it is another matter: it links nothing.)
    for (const auto& [path, bytes] : ArchiveFiles())
        EXPECT_TRUE(path.ends_with("ID.dat") || path.ends_with(".wav")) << path << "\n" << Output();
    EXPECT_EQ(Rows("SELECT count(*) FROM \"Text\"; SELECT count(*) FROM \"Audio\""), "0\n0\n");
    EXPECT_NE(Output().find("attempt to write a readonly database"), std::string::npos) << Output();
    // The failure is reported once, by the step that decides what it means.
    EXPECT_EQ(Occurrences(Output(), "FATAL ERROR!!!"), 1) << Output();
    // The newsroom releases the story it held.
    if (fs::exists(work / "in/OnHold/vote.txt")) fs::rename(work / "in/OnHold/vote.txt", work / "in/vote.txt");
    ASSERT_TRUE(fs::exists(work / "in/vote.txt")) << Output();

    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_FALSE(fs::exists(work / "in/vote.txt")) << Output();
    const std::string day = "Files/" + Today() + "/";
    std::vector<std::string> pages;
    for (const auto& [path, bytes] : ArchiveFiles())
        if (path.ends_with(".htm") && !path.ends_with("Index.htm")) pages.push_back(path);
    ASSERT_EQ(pages.size(), 1u) << ::testing::PrintToString(pages) << Output();
    const std::string page = fs::path(pages.front()).filename().string();
    EXPECT_EQ(pages.front(), day + page);
    const std::string html = test::ReadWholeFile(work / ("archive/" + pages.front()));
    const size_t href = html.find("<a class=\"cut\" href=\"");
    ASSERT_NE(href, std::string::npos) << html;
    const size_t start = href + 21;
    const std::string cut = html.substr(start, html.find('"', start) - start);
    EXPECT_TRUE(fs::exists(work / ("archive/" + day + cut))) << cut;
    EXPECT_EQ(Rows("SELECT \"TextID\", \"Slug\", \"CreationDate\", \"TextFilename\" FROM \"Text\""),
              "1|Council vote|2026-03-09|" + page + "\n");
    EXPECT_EQ(Rows("SELECT \"TextID\", \"LinkedFilename\" FROM \"Audio\""), "1|" + cut + "\n");
    EXPECT_EQ(Rows("SELECT \"Path\" FROM \"Path\""), "archive\\Files\\\n");
    const std::string link = "<li>" + Today() + " " + page + "</li>";
    for (const std::string& index : {std::string("Index.htm"), ThisMonth("/").substr(0, 4) + "/Index.htm",
                                     std::string("Files/Index.htm"), "Files/" + ThisMonth("/").substr(0, 4) + "/Index.htm",
                                     "Files/" + ThisMonth("/") + "/Index.htm", day + "Index.htm"})
        EXPECT_EQ(test::ReadWholeFile(work / ("archive/" + index)), "<ul>\r\n" + link + "\r\n" + kMarker + "\r\n</ul>\r\n")
            << index;
    for (const auto& [path, bytes] : ArchiveFiles()) EXPECT_EQ(path.find("-pending-"), std::string::npos) << path;
}

}  // namespace
}  // namespace pv
