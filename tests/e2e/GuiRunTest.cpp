#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#ifdef PRESSVANE_GUI_BIN

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The window front end, run as a newsroom would on a display (here the
// offscreen one): one pass relays the file, then the window ends by itself
// and the program exits 0.
TEST(GuiRun, OncePassRelaysAndTheWindowEndsByItself) {
    test::TempDir work;
    test::TempDir scratch;
    fs::create_directories(work.Path() / "Pressvane");
    fs::create_directories(work.Path() / "in");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[MoveFiles]\r\nIn0=" + work.Folder() + "in/\r\nOut0=" +
                             work.Folder() + "out/\r\nScanTwice0=No\r\nProcessDatFiles0=No\r\n");
    test::WriteWholeFile(work / "in/bulletin.txt", "the news");
    fs::last_write_time(work / "in/bulletin.txt", fs::file_time_type::clock::now() - 1min);

    test::ChildProcess child({PRESSVANE_GUI_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
                             scratch / "out.txt", {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(child.Wait(60s), 0) << test::ReadWholeFile(scratch / "out.txt");
    EXPECT_EQ(test::ReadWholeFile(work / "out/bulletin.txt"), "the news");
    EXPECT_FALSE(fs::exists(work / "in/bulletin.txt"));
    std::string log;
    for (const auto& entry : fs::directory_iterator(work / "Pressvane/INLOG")) log += test::ReadWholeFile(entry.path());
    EXPECT_NE(log.find("Success: Output FileSize: 8."), std::string::npos) << log;
}

// Started on a folder the (system) service already serves, the window
// starts no second service: it says so and asks whether to watch the
// running one (left unanswered here).
TEST(GuiRun, OnAFolderAServiceServesTheWindowStartsNoSecondService) {
    test::TempDir work;
    test::TempDir scratch;
    test::TempDir desktopUser;
    test::ChildProcess service({PRESSVANE_BIN, "/PATH=" + work.Folder(), "EasyExit"}, scratch / "service.txt",
                               {"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()});
    ASSERT_TRUE(test::WaitForText(scratch / "service.txt", "Waiting.", 30s));
    test::ChildProcess window({PRESSVANE_GUI_BIN, "/PATH=" + work.Folder(), "EasyExit"}, scratch / "window.txt",
                              {"QT_QPA_PLATFORM=offscreen", "PRESSVANE_RUNTIME_DIR=" + desktopUser.Path().string()});
    EXPECT_TRUE(test::WaitForText(scratch / "window.txt",
                                  "pressvane-gui: The working folder " + work.Folder() +
                                      " is already served by a running service (process ",
                                  30s))
        << test::ReadWholeFile(scratch / "window.txt");
    window.Signal(SIGKILL);
    window.Wait(10s);
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(30s), 0);
    const std::string served = test::ReadWholeFile(scratch / "service.txt");
    EXPECT_EQ(served.find("Unable to keep the record"), std::string::npos) << served;
}

}  // namespace
}  // namespace pv

#endif
