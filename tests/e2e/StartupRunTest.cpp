#include <gtest/gtest.h>

#include <filesystem>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The service started from a folder other than its working folder, as
// systemd or an operator's shell starts it.
class StartupRun : public ::testing::Test {
protected:
    void Settings(const std::string& extra) {
        fs::create_directories(work.Path() / "Pressvane");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n" + extra);
    }
    int Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{PRESSVANE_BIN};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        test::ChildProcess child(argv, scratch / "out.txt", {"TEMP=" + temp.Path().string()}, elsewhere.Folder());
        return child.Wait(60s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }

    test::TempDir work;
    test::TempDir elsewhere;  // the process's current folder
    test::TempDir scratch;
    test::TempDir temp;
};

// Relative route folders hang off the working folder, not the current
// folder; the status lines show them as written.
TEST_F(StartupRun, RelativeRouteFoldersHangOffTheWorkingFolder) {
    Settings("[MoveFiles]\r\nIn0=in/\r\nOut0=out/\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n");
    fs::create_directories(work.Path() / "in");
    test::WriteWholeFile(work / "in/bulletin.txt", "the news at six");
    fs::last_write_time(work / "in/bulletin.txt", fs::file_time_type::clock::now() - 1min);
    ASSERT_EQ(Run({"/PATH=" + work.Folder(), "Once", "EasyExit", "/M"}), 0) << Output();
    const std::string output = Output();
    EXPECT_EQ(test::ReadWholeFile(work / "out/bulletin.txt"), "the news at six") << output;
    EXPECT_FALSE(fs::exists(work / "in/bulletin.txt"));
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << output;
    EXPECT_NE(output.find("to out/bulletin.txt"), std::string::npos) << output;
}

// A first start with a mistyped option: the ignored arguments are named in
// one line, and the missing copy path list (an optional file) is one plain
// line, not a fatal error.
TEST_F(StartupRun, FirstStartNamesIgnoredArgumentsAndTheOptionalCopyPathList) {
    ASSERT_EQ(Run({"/PATH=" + work.Folder(), "Onse", "EasyExit", "/M", "Once", "--quiet"}), 0) << Output();
    const std::string output = Output();
    EXPECT_NE(output.find("Ignoring the argument(s) \"Onse\", \"--quiet\""), std::string::npos) << output;
    EXPECT_EQ(output.find("FATAL"), std::string::npos) << output;
    EXPECT_NE(output.find("No copy path list " + work.Folder() + "system/CusDir32.dat (optional)"), std::string::npos)
        << output;
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << output;
}

// A "/PATH=" folder that does not exist is refused before anything is made,
// by the window front end too (before it looks for a display).
TEST_F(StartupRun, MissingWorkingFolderIsRefusedAndNothingIsMade) {
    std::vector<std::string> programs{PRESSVANE_BIN};
#ifdef PRESSVANE_GUI_BIN
    programs.emplace_back(PRESSVANE_GUI_BIN);
#endif
    const std::string missing = work.Folder() + "newsroom/typo/";
    for (const std::string& program : programs) {
        test::ChildProcess child({program, "/PATH=" + missing, "Once", "EasyExit", "/M"}, scratch / "out.txt",
                                 {"TEMP=" + temp.Path().string(), "QT_QPA_PLATFORM=xcb", "DISPLAY=:97"},
                                 elsewhere.Folder());
        EXPECT_EQ(child.Wait(60s), 2) << program << ":\n" << Output();
        EXPECT_NE(Output().find("The working folder " + missing + " (given by /PATH=) does not exist"),
                  std::string::npos)
            << Output();
        EXPECT_TRUE(fs::is_empty(work.Path())) << program;
        EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << program;
        EXPECT_TRUE(fs::is_empty(temp.Path())) << program;
    }
}

}  // namespace
}  // namespace pv
