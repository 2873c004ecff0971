// Two instances of the service, each with its own working folder and input
// folder, publish at the same time into one archive and one front page (the
// example newsroom's templates, the front page's list long enough for every
// story), with "LockOutputFolders" off: publishing locks the folders whose
// pages it rewrites all the same.  Afterwards every story is published, has
// its row, its page, its link in the day's story index and its entry on the
// front page; no page holds a NUL byte, and no lock or unfinished work file
// is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "support/ArchiveDatabases.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kStoriesPerInstance = 40;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

class SharedFolders : public ::testing::Test {
protected:
    SharedFolders() {
        const fs::path templates = fs::path(PRESSVANE_SOURCE_DIR) / "examples/newsroom/Pressvane/Templates";
        fs::copy(templates, shared.Path() / "Templates", fs::copy_options::recursive);
        // The front page lists every story of the test.
        const std::string front = shared / "Templates/Front/FrontPage.htm";
        std::string page = test::ReadWholeFile(front);
        const std::string limit = "Fixed Descending 10 ";
        page.replace(page.find(limit), limit.size(), "Fixed Descending 100 ");
        // A long page takes a while to rewrite: two writers without locks
        // would overlap, and lose each other's entries.
        std::string filler;
        for (int line = 0; line < 15000; ++line) filler += "<!-- the front page's earlier news, kept as it was -->\r\n";
        page.insert(page.find("</body>"), filler);
        test::WriteWholeFile(front, page);
        // The archive exists, with this month's storage folder, before
        // either instance starts.
        fs::create_directories(shared.Path() / "NewsArchive");
        fs::copy_file(test::MasterDatabase(), shared / "NewsArchive/News.mdb");
        test::SqliteRun(shared / "NewsArchive/News.mdb",
                        "INSERT INTO \"Path\" (\"YearAndMonthArchived\", \"Path\") VALUES "
                        "(strftime('%Y', 'now', 'localtime') || '\\' || strftime('%m', 'now', 'localtime'), '" +
                            shared.Folder() + "NewsArchive/Files/')");
    }

    // A working folder whose route publishes its Stories/ under both
    // aliases, into the shared folders.
    void WorkingFolder(const test::TempDir& work, const std::string& prefix) {
        fs::create_directories(work.Path() / "Pressvane");
        fs::create_directories(work.Path() / "Stories");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\nLock Retry Delay Seconds=1\r\n"
                             "[ONHOLD]\r\nWarn-via-PINWELL=No\r\n[MoveFiles]\r\nIn0=" +
                                 work.Folder() +
                                 "Stories/\r\nOut0=\r\nProcessDatFiles0=Yes\r\nAliases0=QMUseDBFolderAlias,Front\r\n"
                                 "ScanTwice0=No\r\nMakeSurePathsExist0=Yes\r\nLockOutputFolders0=No\r\n");
        test::WriteWholeFile(work / "Pressvane/DBFolder.dat",
                             "News;database=" + shared.Folder() + "NewsArchive/News.mdb;output_file_extension=.htm;"
                             "template_directory=" + shared.Folder() + "Templates/News/\r\n"
                             "Front;output_filename=" + shared.Folder() + "Site/FrontPage.htm;modify_file;"
                             "template_directory=" + shared.Folder() + "Templates/Front/\r\n");
        test::InstallMasterDatabase(work.Folder());
        for (int n = 1; n <= kStoriesPerInstance; ++n) {
            const std::string slug = Slug(prefix, n);
            const std::string name = work.Folder() + "Stories/" + slug;
            std::string descriptor = "Quillmark\r\nnewsdesk\r\n" + slug + "\r\n\r\n\r\nNews\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                                     "shared, test\r\nAdd\r\n";
            test::WriteWholeFile(name + ".txt", "TQ32_SCRIPT1\r\nFILESLUG:" + slug +
                                                    "\r\nFILECATG:Local\r\nFILEWRIT:Ann Reporter\r\nFILEDATE:03/09/2026\r\n"
                                                    "FILETIME:Mon06:00:00\r\nFILECMD1:Add\r\nThe story " + slug +
                                                    ".\r\n");
            test::WriteWholeFile(name + ".dat", descriptor);
            for (const char* extension : {".txt", ".dat"})
                fs::last_write_time(name + extension, fs::file_time_type::clock::now() - 1min);
        }
    }
    static std::string Slug(const std::string& prefix, int n) {
        return prefix + (n < 10 ? "0" : "") + std::to_string(n);
    }
    std::unique_ptr<test::ChildProcess> Start(const test::TempDir& work, const std::string& output) {
        return std::make_unique<test::ChildProcess>(
            std::vector<std::string>{PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
            scratch / output, std::vector<std::string>{"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()},
            work.Path().string());
    }

    test::TempDir shared;
    test::TempDir first;
    test::TempDir second;
    test::TempDir scratch;
};

TEST_F(SharedFolders, TwoInstancesPublishingIntoOneArchiveAndFrontPageLoseNothing) {
    WorkingFolder(first, "Alpha");
    WorkingFolder(second, "Beta");
    auto a = Start(first, "first.txt");
    auto b = Start(second, "second.txt");
    ASSERT_EQ(a->Wait(120s), 0);
    ASSERT_EQ(b->Wait(120s), 0);
    const std::string outputs =
        test::ReadWholeFile(scratch / "first.txt") + "\n----\n" + test::ReadWholeFile(scratch / "second.txt");

    std::set<std::string> slugs;
    for (const char* prefix : {"Alpha", "Beta"})
        for (int n = 1; n <= kStoriesPerInstance; ++n) slugs.insert(Slug(prefix, n));
    for (const test::TempDir* work : {&first, &second})
        for (const auto& entry : fs::recursive_directory_iterator(work->Path() / "Stories"))
            ADD_FAILURE() << entry.path() << " was not published\n" << outputs;

    // One row per story, each naming a page that is there and shows it.
    const std::string rows = test::SqliteRows(
        shared / "NewsArchive/News.mdb",
        "SELECT \"Slug\" || '|' || replace(\"YearAndMonthArchived\" || '/' || \"DayArchived\", '\\', '/') || '/' || "
        "\"TextFilename\" FROM \"Text\" ORDER BY \"Slug\"");
    std::map<std::string, std::string> pages;
    for (size_t start = 0, end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string row = rows.substr(start, end - start);
        pages[row.substr(0, row.find('|'))] = shared.Folder() + "NewsArchive/Files/" + row.substr(row.find('|') + 1);
    }
    ASSERT_EQ(pages.size(), slugs.size()) << rows;
    std::set<std::string> days;
    for (const auto& [slug, page] : pages) {
        EXPECT_TRUE(slugs.count(slug)) << slug;
        EXPECT_NE(test::ReadWholeFile(page).find("<h1>" + slug + "</h1>"), std::string::npos) << page;
        days.insert(fs::path(page).parent_path().string());
    }

    // Every story once in the story index of its day and on the front page.
    std::string indexes;
    for (const std::string& day : days) indexes += test::ReadWholeFile(day + "/Index.htm");
    const std::string front = test::ReadWholeFile(shared / "Site/FrontPage.htm");
    for (const std::string& slug : slugs) {
        EXPECT_EQ(Count(indexes, ">" + slug + "</a></li>"), 1) << slug;
        EXPECT_EQ(Count(front, ">" + slug + "</a> <span"), 1) << slug;
    }

    // No page holds a NUL byte; no lock file or unfinished page is left.
    for (const auto& entry : fs::recursive_directory_iterator(shared.Path())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, "InUse.dat") << entry.path();
        EXPECT_FALSE(name.ends_with(".part")) << entry.path();
        if (name.ends_with(".htm")) {
            EXPECT_EQ(test::ReadWholeFile(entry.path().string()).find('\0'), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
}  // namespace pv
