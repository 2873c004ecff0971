// The example newsroom run once with "BackupOutputFiles" off and once on:
// either way every story is archived (its page, its row) and listed on the
// front page, and the input folder is emptied.  An archive page takes a
// freshly drawn number, so there is nothing to restore or back up for it:
// no restoral is traced for it, no backup folder is made for its alias, and
// no story is reported as missing or put on hold.  The front page, which is
// kept from story to story, is backed up when backups are on (its first
// story finds no backup, which is no failure).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ArchiveDatabases.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kSlugs[] = {"Council backs the new bridge", "Storm closes the harbour",
                              "School choir wins the regional prize"};

class NewsroomBackups : public ::testing::TestWithParam<bool> {
protected:
    // A fresh copy of the example, with the master database where the
    // service looks for it, and "BackupOutputFiles" set.
    void CopyExample(bool backups) {
        fs::copy(std::string(PRESSVANE_SOURCE_DIR) + "/examples/newsroom", demo.Path(), fs::copy_options::recursive);
        test::InstallMasterDatabase(demo.Folder());
        const std::string ini = demo / "Pressvane/Pressvane.ini";
        std::string settings = test::ReadWholeFile(ini);
        const std::string section = "[Pressvane]\r\n";
        const size_t at = settings.find(section);
        ASSERT_NE(at, std::string::npos) << settings;
        settings.insert(at + section.size(), std::string("BackupOutputFiles=") + (backups ? "Yes" : "No") + "\r\n");
        test::WriteWholeFile(ini, settings);
    }
    int Run() {
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + demo.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt", {"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()},
                                 demo.Path().string());
        return child.Wait(120s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::string Trace() const {
        std::string trace;
        for (const auto& entry : fs::directory_iterator(demo.Path() / "Logs"))
            trace += test::ReadWholeFile(entry.path().string());
        return trace;
    }

    test::TempDir scratch;
    test::TempDir demo;
};

TEST_P(NewsroomBackups, EveryStoryIsArchivedAndListedWithoutARestoral) {
    const bool backups = GetParam();
    CopyExample(backups);
    ASSERT_EQ(Run(), 0) << Output();
    const std::string output = Output();

    EXPECT_FALSE(fs::exists(demo / "Stories/OnHold")) << output;
    for (const auto& entry : fs::directory_iterator(demo.Path() / "Stories"))
        ADD_FAILURE() << entry.path() << " was not published\n" << output;
    EXPECT_EQ(test::SqliteRows(demo / "NewsArchive/News.mdb", "SELECT count(*) FROM \"Text\""), "3\n");
    const std::string front = test::ReadWholeFile(demo / "Site/FrontPage.htm");
    for (const char* slug : kSlugs) EXPECT_NE(front.find(slug), std::string::npos) << slug << "\n" << front;

    EXPECT_EQ(output.find("does not exist"), std::string::npos) << output;
    const std::string trace = Trace();
    EXPECT_EQ(trace.find("RESTORAL ATTEMPT: Alias: News "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("RESTORAL FAILED"), std::string::npos) << trace;
    // Only the front page has backups (when they are on); a numbered archive
    // page has none, nor any folder for them.
    EXPECT_FALSE(fs::exists(demo / "Backups/IN2/News")) << output;
    EXPECT_EQ(fs::exists(demo / "Backups/IN2/Front/FrontPage.htm"), backups) << output;
}

INSTANTIATE_TEST_SUITE_P(BackupOutputFiles, NewsroomBackups, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace pv
