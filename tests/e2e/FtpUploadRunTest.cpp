// Uploads to FTP outputs go to a hidden name and are renamed into place.  Cut
// short, by a kill -9 of the service or by the death of the server, the file
// never shows under its final name until it is whole, and the next start
// takes away what the cut left on the server (the hidden copy, the lock of
// the output folder) and delivers without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FtpUploadRun : public ::testing::Test {
protected:
    FtpUploadRun() {
        fs::create_directories(work.Path() / "Pressvane");
        fs::create_directories(work.Path() / "in");
        fs::create_directories(work.Path() / "in2");
        std::mt19937 generator(29);
        for (char& c : bytes) c = static_cast<char>(generator());
    }
    void Settings(int port) {
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n"
                             "[MoveFiles]\r\nIn0=" + work.Folder() + "in/\r\nOut0=ftp://127.0.0.1:" +
                                 std::to_string(port) + "/drop/|editor|s3cret|\r\nProcessDatFiles0=No\r\n"
                                 "ScanTwice0=No\r\nLockOutputFolders0=Yes\r\nIn1=" + work.Folder() +
                                 "in2/\r\nOut1=ftp://127.0.0.1:" + std::to_string(port) +
                                 "/drop/|editor|s3cret|\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\n"
                                 "LockOutputFolders1=No\r\n");
    }
    test::ChildProcess Start(const std::string& run) {
        return test::ChildProcess({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"}, Log(run),
                                  {"TEMP=" + temp.Path().string()});
    }
    std::string Log(const std::string& run) const { return (scratch.Path() / (run + ".txt")).string(); }
    std::string Drop(const std::string& name) const { return (root / "drop" / name).string(); }
    // The name of the file in the drop folder that an upload has begun to
    // fill, other than `other` (the lock file aside); empty when none began
    // within the limit.
    std::string AwaitUpload(const std::string& other = {}) const {
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < limit) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(root / "drop", error)) {
                const std::string name = entry.path().filename().string();
                if (!name.starts_with("InUse") && name != other && entry.file_size(error) > 0) return name;
            }
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }
    std::vector<std::string> DropNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "drop")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir work, scratch, temp, serverFolder;
    const fs::path root = serverFolder.Path() / "root";
    std::string bytes = std::string(1 << 20, '\0');
};

TEST_F(FtpUploadRun, NoPartialFileUnderItsNameAndTheNextStartCleansUpAndDelivers) {
    fs::create_directories(root / "drop");
    test::WriteWholeFile(work.Folder() + "in/big.bin", bytes);
    fs::last_write_time(work.Path() / "in/big.bin", fs::file_time_type::clock::now() - 1min);
    // Slow uploads: each run below is cut short well before the end.
    test::PyFtpServer::Options slow;
    slow.root = root;
    slow.uploadBytesPerSecond = 64 * 1024;
    auto server = std::make_unique<test::PyFtpServer>(slow);
    const int port = server->Port();
    Settings(port);

    // The service killed mid-upload.
    std::string killedCopy;
    {
        test::ChildProcess run = Start("killed");
        killedCopy = AwaitUpload();
        ASSERT_FALSE(killedCopy.empty()) << test::ReadWholeFile(Log("killed"));
        run.Signal(SIGKILL);
        run.Wait(10s);
    }
    EXPECT_FALSE(fs::exists(Drop("big.bin"))) << "a partial file under its final name";

    // The server dies mid-upload of the next run, which also removed the
    // copy the killed run left; a file of a route without locks then fails
    // to go up, and what the cut upload left must stay noted all the same.
    test::WriteWholeFile(work.Folder() + "in2/later.bin", "later");
    fs::last_write_time(work.Path() / "in2/later.bin", fs::file_time_type::clock::now() - 1min);
    {
        test::ChildProcess run = Start("server died");
        ASSERT_FALSE(AwaitUpload(killedCopy).empty()) << test::ReadWholeFile(Log("server died"));
        server->Stop();
        EXPECT_EQ(run.Wait(60s), 0) << test::ReadWholeFile(Log("server died"));
    }
    EXPECT_FALSE(fs::exists(Drop(killedCopy)));
    EXPECT_FALSE(fs::exists(Drop("big.bin"))) << "a partial file under its final name";
    EXPECT_TRUE(fs::exists(Drop("InUse.dat")));  // the server went before the lock could be removed

    // A start while the server is still away keeps in the record what it
    // could not take away.
    {
        test::ChildProcess run = Start("still away");
        EXPECT_EQ(run.Wait(60s), 0) << test::ReadWholeFile(Log("still away"));
    }
    EXPECT_TRUE(fs::exists(work.Path() / "in/big.bin"));
    const std::string away = test::ReadWholeFile(Log("still away"));
    EXPECT_NE(away.find("Can't remove the unfinished copy"), std::string::npos) << away;
    EXPECT_NE(away.find("Can't check the lock file this service left"), std::string::npos) << away;
    const std::string record = test::ReadWholeFile(work / "Pressvane/InFlight.dat");
    EXPECT_NE(record.find("/drop/.pvcopy-"), std::string::npos) << record;
    EXPECT_EQ(record.find("s3cret"), std::string::npos) << record;

    // The server back on the same folder and port: the next start removes
    // the hidden copy and our lock, and delivers at once.
    test::PyFtpServer::Options again;
    again.root = root;
    again.port = port;
    server = std::make_unique<test::PyFtpServer>(again);
    test::ChildProcess run = Start("again");
    ASSERT_EQ(run.Wait(60s), 0) << "the run did not end (waiting for its own lock?)\n"
                                << test::ReadWholeFile(Log("again"));
    const std::string output = test::ReadWholeFile(Log("again"));
    EXPECT_EQ(output.find("Waiting for access"), std::string::npos) << output;
    EXPECT_NE(output.find("Removed the unfinished copy ftp://127.0.0.1:" + std::to_string(port) + "/drop/.pvcopy-"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Removed the lock file this service left"), std::string::npos) << output;
    EXPECT_EQ(DropNames(), (std::vector<std::string>{"big.bin", "later.bin"})) << output;
    EXPECT_TRUE(test::ReadWholeFile(Drop("big.bin")) == bytes);
    EXPECT_TRUE(fs::is_empty(work.Path() / "in"));
    EXPECT_TRUE(fs::is_empty(work.Path() / "in2"));
    EXPECT_EQ(test::ReadWholeFile(work / "Pressvane/InFlight.dat"), "");
    for (const char* log : {"killed", "server died", "still away", "again"})
        EXPECT_EQ(test::ReadWholeFile(Log(log)).find("s3cret"), std::string::npos) << log;
}

}  // namespace
}  // namespace pv
