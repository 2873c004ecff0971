// Runs of the service where something outside it stands in the way: the
// status line that says what failed is followed by the one that says why, in
// words an operator can act on (the setting to change, the server's reply).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class CauseLinesRun : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return work.Folder() + name + "/";
    }
    void Settings(const std::string& extra) {
        fs::create_directories(work.Path() / "Pressvane");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=No\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n" +
                                 extra);
    }
    void Input(const std::string& folder, const std::string& name) {
        test::WriteWholeFile(folder + name, "news");
        fs::last_write_time(folder + name, fs::file_time_type::clock::now() - 1min);
    }
    // Output folders are not made at the start, which would cost an FTP logon.
    std::string Run() {
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "DontMakeDirs", "/M"},
                                 scratch / "out.txt", {"TEMP=" + scratch.Path().string()});
        EXPECT_EQ(child.Wait(120s), 0);
        return test::ReadWholeFile(scratch / "out.txt");
    }
    static std::string Route(int n, const std::string& in, const std::string& out, const std::string& more = "") {
        const std::string k = std::to_string(n);
        return "In" + k + "=" + in + "\r\nOut" + k + "=" + out + "\r\nProcessDatFiles" + k + "=No\r\nScanTwice" + k +
               "=No\r\n" + more;
    }
    // The line after the one where effect ends; empty when effect is not said.
    static std::string LineAfter(const std::string& output, const std::string& effect) {
        const size_t at = output.find(effect);
        if (at == std::string::npos) return {};
        const size_t start = output.find('\n', at + effect.size() - 1) + 1;
        return output.substr(start, output.find('\n', start) - start);
    }

    test::TempDir work;
    test::TempDir scratch;
};

TEST_F(CauseLinesRun, UnmappedDrivesNameTheSettingOnTheLineAfter) {
    const std::string in = Folder("in"), out = Folder("out");
    Settings("[Host Paths]\r\nDrive Map=C=" + work.Folder() + "\r\n[MoveFiles]\r\n" +
             Route(0, in, "Q:\\News\\Out\\", "LockOutputFolders0=Yes\r\n") + Route(1, "W:\\Missing\\In\\", out));
    Input(in, "a.txt");
    const std::string output = Run();
    EXPECT_NE(LineAfter(output, "Can't lock dest folder Q:\\News\\Out\\.\nIts lock file could not be checked.")
                  .find("drive Q: is not in [Host Paths] Drive Map"),
              std::string::npos)
        << output;
    EXPECT_TRUE(LineAfter(output, "Fatal error checking directory: W:\\Missing\\In\\")
                    .ends_with("drive W: is not in [Host Paths] Drive Map"))
        << output;
    EXPECT_TRUE(fs::exists(in + "a.txt"));
}

// pyftpdlib told to take UTF-8 names only refuses a Windows-1252 one; a
// password and an FTP folder written with two "|" (the last one left out)
// show what is wrong without showing the password.
TEST_F(CauseLinesRun, FtpFailuresShowTheServersReplyAndTheFolderAsWritten) {
    test::PyFtpServer::Options options;
    options.utf8Only = true;
    test::PyFtpServer server(options);
    fs::create_directories(server.Root() / "drop");
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());
    const std::string in0 = Folder("in0"), in1 = Folder("in1");
    Settings("[Pressvane]\r\nLock Retry Delay Seconds=1\r\n[MoveFiles]\r\n" +
             Route(0, in0, base + "/drop|" + server.User() + "|" + server.Password() + "|", "LockOutputFolders0=No\r\n") +
             Route(1, in1, base + "/drop|" + server.User() + "|" + server.Password(), "LockOutputFolders1=Yes\r\n"));
    Input(in0, "caf\xE9.txt");
    Input(in1, "b.txt");
    const std::string output = Run();
    // The file goes up under a hidden name of ours; the server refuses the
    // rename into place, and its reply ends the failure's line.
    EXPECT_NE(output.find("Destination File: " + base + "/drop/caf\xE9.txt. 501 Can't decode command.\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(fs::exists(in0 + "caf\xE9.txt"));
    EXPECT_TRUE(fs::is_empty(server.Root() / "drop")) << "no hidden copy stays behind";
    EXPECT_NE(output.find("Can't lock dest folder " + base + "/drop/.\nIts lock file could not be checked."),
              std::string::npos)
        << output;
    EXPECT_TRUE(fs::exists(in1 + "b.txt"));
    EXPECT_EQ(output.find(server.Password()), std::string::npos);
}

}  // namespace
}  // namespace pv
