/*
 * Tests for ServiceWatch, which reads a service's working folder without changing it. The fixture
 * builds a folder with settings, two dated status logs and a heartbeat file reached through the
 * settings' drive map. The tests check that the newest log and its tail are shown, that the
 * heartbeat is read, and that no file is written or added. The last test covers LastLines over a
 * table of inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ServiceWatch.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A working folder a service serves: its settings, two days of status log
// and a heartbeat file on a mapped drive.
class ServiceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work.Path() / "Pressvane/INLOG");
        fs::create_directories(work.Path() / "c/Temp");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini", settings);
        test::WriteWholeFile(work / "Pressvane/INLOG/12-12-2026.STSIN.log", "yesterday\r\n");
        // The older log is also backdated a day, so the 12-13 log is newer by both name and
        // modification time.
        fs::last_write_time(work / "Pressvane/INLOG/12-12-2026.STSIN.log", fs::file_time_type::clock::now() - 24h);
        test::WriteWholeFile(work / "Pressvane/INLOG/12-13-2026.STSIN.log", "one\r\ntwo\r\nthree\r\n");
        test::WriteWholeFile(work / "c/Temp/Beat.txt", "09:00:00 AM  12/13/2026  Checking.\r\n");
    }

    test::TempDir work;
    // The drive map points C at the work folder's "c" subfolder, so C:\Temp\Beat.txt resolves to
    // the Beat.txt written into c/Temp by SetUp.
    const std::string settings = "[Pressvane]\r\nLog=Yes\r\n[HeartBeat]\r\nEnable=yes\r\nFilename=C:\\Temp\\Beat.txt\r\n"
                                 "[Host Paths]\r\nDrive Map=C=" + work.Folder() + "c\r\n";
};

// The watch reads what the service writes and writes nothing: not even the
// settings keys a service start would write back.
TEST_F(ServiceWatchTest, ShowsTheNewestStatusLogAndTheHeartbeatAndWritesNothing) {
    const ServiceWatch watch(work.Folder());
    EXPECT_EQ(watch.StatusLogFile(), work.Folder() + "Pressvane/INLOG/12-13-2026.STSIN.log");
    EXPECT_EQ(watch.StatusLogTail(2), "two\r\nthree\r\n");
    // The heartbeat name is given as the settings spell it, not as the mapped host path.
    EXPECT_EQ(watch.HeartbeatFile(), "C:\\Temp\\Beat.txt");
    std::string heartbeat;
    EXPECT_TRUE(watch.HeartbeatText(heartbeat).ok());
    EXPECT_EQ(heartbeat, "09:00:00 AM  12/13/2026  Checking.\r\n");
    EXPECT_EQ(test::ReadWholeFile(work / "Pressvane/Pressvane.ini"), settings);
    // Only the settings file and INLOG may remain; a third entry would mean the watch created
    // something.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.Path() / "Pressvane"), fs::directory_iterator()), 2);
}

TEST_F(ServiceWatchTest, WithoutLogOrHeartbeatItSaysSo) {
    fs::remove_all(work.Path() / "Pressvane/INLOG");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", "[HeartBeat]\r\nEnable=No\r\n");
    const ServiceWatch watch(work.Folder());
    EXPECT_EQ(watch.StatusLogFile(), "");
    EXPECT_EQ(watch.StatusLogTail(10), "");
    EXPECT_EQ(watch.HeartbeatFile(), "");
    std::string heartbeat = "left over";
    // With no heartbeat enabled, the read still succeeds and the out parameter is cleared, not
    // left as it was.
    EXPECT_TRUE(watch.HeartbeatText(heartbeat).ok());
    EXPECT_EQ(heartbeat, "");

    // Enabled, but on a drive the settings do not map: why is given.
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", "[HeartBeat]\r\nEnable=Yes\r\nFilename=Q:\\Beat.txt\r\n");
    // Q: is not in any drive map, so the read fails with a reason and the text stays empty.
    const Status read = ServiceWatch(work.Folder()).HeartbeatText(heartbeat);
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(read.message().empty());
    EXPECT_EQ(heartbeat, "");
}

TEST(LastLines, KeepsTheLastLinesWithCrLf) {
    const struct {
        const char* text;
        int lines;
        const char* last;
    } cases[] = {
        {"a\r\nb\r\nc\r\n", 2, "b\r\nc\r\n"}, {"a\nb\nc", 2, "b\r\nc\r\n"}, {"a\r\n", 5, "a\r\n"},
        {"", 3, ""},                          {"a\r\nb\r\n", 0, ""},       {"a\r\nb\r\n", -1, ""},
    };
    // LF-only input and a last line without an end both come back with CRLF; asking for more lines
    // than exist gives all of them; a count of zero or below gives "".
    for (const auto& c : cases) EXPECT_EQ(LastLines(c.text, c.lines), c.last) << c.text << " " << c.lines;
}

}  // namespace
}  // namespace pv
