// Long work shows progress lines on the console and in the status log: a
// large local copy, an upload, a download and a conversion.  The period between lines is
// set to nothing for the run (PRESSVANE_PROGRESS_PERIOD_MS), so that work of
// a fraction of a second shows its lines.
// GCC 12 sees std::regex's matcher as maybe uninitialized in sanitizer
// builds (a known false warning inside <regex>).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The fixture's three temporary folders are kept apart: work holds the configuration and the route
// folders, scratch holds the captured console, and temp is handed to the child as TEMP.
class ProgressRun : public ::testing::Test {
protected:
    // The folder is created before its path is returned, with a trailing slash, so the path can be
    // joined directly into the In/Out entries of the ini file.
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return work.Folder() + name + "/";
    }
    // A file of `size` bytes written in no time: a hole, then one byte.
    static void SparseInput(const fs::path& file, uintmax_t size) {
        std::ofstream(file, std::ios::binary).put('x');
        fs::resize_file(file, size);
        fs::last_write_time(file, fs::file_time_type::clock::now() - 1min);
    }
    std::string TodaysStatusLog() const {
        for (const auto& entry : fs::directory_iterator(work / "Pressvane/INLOG"))
            if (entry.path().string().ends_with(".STSIN.log")) return test::ReadWholeFile(entry.path());
        return {};
    }
    static bool HasLine(const std::string& text, const std::string& pattern) {
        // regex_search matches anywhere in the text, so a pattern needs to match only part of one
        // line.
        return std::regex_search(text, std::regex(pattern));
    }

    test::TempDir work;
    test::TempDir scratch;
    test::TempDir temp;
};

// The four routes run in one pass: route 0 copies into two outputs (a and b), route 1 uploads to
// drop, route 2 downloads from outgoing, and route 3 converts wav to mp3 (AudioFormat3=85).
TEST_F(ProgressRun, CopiesUploadsDownloadsAndConversionsShowProgressLines) {
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "drop");
    fs::create_directories(server.Root() / "outgoing");
    // 3 << 20 is 3145728 bytes, which the download line shows as "3.0 MiB".
    SparseInput(server.Root() / "outgoing/news.wav", 3 << 20);
    const std::string big = Folder("big"), a = Folder("a"), b = Folder("b"), up = Folder("up"), back = Folder("back"),
                      wav = Folder("wav"), mp3 = Folder("mp3");
    test::WriteWholeFile(wav + "weather.wav", test::PcmWav(2, 44100, 16, 44100 * 4 * 2));
    fs::last_write_time(wav + "weather.wav", fs::file_time_type::clock::now() - 1min);
    // 200 << 20 is 209715200 bytes, which the copy line shows as "200.0 MiB".
    SparseInput(big + "bulletin.wav", 200 << 20);
    SparseInput(up + "sport.wav", 2 << 20);
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(server.Port());
    // The logon has the form "|user|password|" and is appended right after the URL path in both
    // Out1 and In2.
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    fs::create_directories(work.Path() / "Pressvane");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n"
                         "[MoveFiles]\r\nIn0=" + big + "\r\nOut0=" + a + ", " + b +
                             "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n"
                             "In1=" + up + "\r\nOut1=" + ftp + "/drop" + logon +
                             "\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\n"
                             "In2=" + ftp + "/outgoing" + logon + "\r\nOut2=" + back + "\r\nScanTwice2=No\r\n"
                             "In3=" + wav + "\r\nOut3=" + mp3 + "\r\nProcessDatFiles3=No\r\nScanTwice3=No\r\n"
                             "AudioFormat3=85\r\nAudioBitrate3=128000\r\n");
    test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"}, scratch / "out.txt",
                             {"TEMP=" + temp.Path().string(), "PRESSVANE_PROGRESS_PERIOD_MS=0"});
    // A nonzero exit or a run longer than 120 s stops the test before any output is checked.
    ASSERT_EQ(child.Wait(120s), 0);
    const std::string console = test::ReadWholeFile(scratch / "out.txt");
    // The size is checked on the second output only; the console is attached so that a failure
    // shows what the run printed.
    ASSERT_EQ(fs::file_size(b + "bulletin.wav"), 200u << 20) << console;
    ASSERT_EQ(fs::file_size(server.Root() / "drop/sport.wav"), 2u << 20) << console;
    ASSERT_EQ(fs::file_size(back + "news.wav"), 3u << 20) << console;
    ASSERT_TRUE(fs::exists(mp3 + "weather.mp3")) << console;
    const std::string log = TodaysStatusLog();
    // Totals are matched exactly, while amounts done, speeds and times left are matched loosely
    // because they vary from run to run.
    const char* const lines[] = {
        R"(Copying bulletin\.wav: [0-9.]+ MiB of 200\.0 MiB, [0-9.]+ (bytes|[KMGTP]iB)/s, [0-9:]+ left\.)",
        R"(Uploading sport\.wav: [0-9.]+ (bytes|KiB|MiB) of 2\.0 MiB, [0-9.]+ (bytes|[KMGTP]iB)/s, [0-9:]+ left\.)",
        R"(Converting weather\.wav: [0-9.]+ KiB of 3[0-9][0-9]\.[0-9] KiB, [0-9.]+ (bytes|[KMGTP]iB)/s, [0-9:]+ left\.)",
        R"(Downloading news\.wav: [0-9.]+ (bytes|KiB|MiB) of 3\.0 MiB, [0-9.]+ (bytes|[KMGTP]iB)/s, [0-9:]+ left\.)",
    };
    for (const char* line : lines) {
        // Each progress line must appear both on the console and in the status log.
        EXPECT_TRUE(HasLine(console, line)) << line << "\n" << console;
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }
}

}  // namespace
}  // namespace pv
