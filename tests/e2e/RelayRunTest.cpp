/*
 * End-to-end tests that start the built service binary on temporary folders and local FTP servers,
 * then check which bytes arrived where, what the status output says and what was left behind. The
 * RelayRun fixture owns three temporary folders: work holds Pressvane/Pressvane.ini and the route
 * folders, scratch receives the child's output in out.txt, and temp becomes the service's $TEMP. A
 * test makes folders with Folder, writes the settings with Settings, places back-dated files with
 * Input, then calls Run and reads Output. FtpRelayRun repeats one upload-and-download test against
 * three FTP server types, each started before the test body runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"
#include "transport/FileNames.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fills size bytes from a Mersenne Twister seeded with seed, keeping only the low 8 bits of each
// draw, so one seed always gives the same content and different seeds give contents that differ,
// which shows when two files are swapped or mixed.
std::string Bytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

class RelayRun : public ::testing::Test {
protected:
    // Creates work/name and returns its path with a trailing slash, so callers can append a file
    // name directly and the settings get a folder path that ends in '/'.
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return work.Folder() + name + "/";
    }
    // Replaces the whole settings file on every call. The fixed part turns logging on, sets
    // Delay=1 and removes the wait between FTP commands. extra follows the [FTP] section, so it
    // must open its own section, and it cannot change an [FTP] value by adding a second [FTP]
    // section.
    void Settings(const std::string& extra) {
        fs::create_directories(work.Path() / "Pressvane");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n" +
                                 extra);
    }
    // Writes the file, then sets its write time one minute in the past, so the run never sees a
    // write time from the current moment.
    void Input(const std::string& folder, const std::string& name, const std::string& bytes) {
        test::WriteWholeFile(folder + name, bytes);
        fs::last_write_time(folder + name, fs::file_time_type::clock::now() - 1min);
    }
    // Starts the binary as "PRESSVANE_BIN /PATH=<work> options…", where the default options are
    // Once EasyExit /M. It returns the exit status from Wait, which is bounded by limit. TEMP
    // points at the fixture's temp folder, so the service's temporary files stay where the
    // credential test can scan them.
    int Run(std::vector<std::string> options = {"Once", "EasyExit", "/M"}, std::chrono::seconds limit = 120s) {
        std::vector<std::string> argv{PRESSVANE_BIN, "/PATH=" + work.Folder()};
        argv.insert(argv.end(), options.begin(), options.end());
        test::ChildProcess child(argv, scratch / "out.txt", {"TEMP=" + temp.Path().string()});
        return child.Wait(limit);
    }
    // Route n, relaying everything at once.
    static std::string Route(int n, const std::string& in, const std::string& out, const std::string& more = "") {
        // The index n is appended to every key. For example, Route(0, "/w/in/", "/w/a/") gives
        // "In0=/w/in/\r\nOut0=/w/a/\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n". Any keys passed
        // in more must use the same index.
        const std::string k = std::to_string(n);
        return "In" + k + "=" + in + "\r\nOut" + k + "=" + out + "\r\nProcessDatFiles" + k + "=No\r\nScanTwice" + k +
               "=No\r\n" + more;
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    static std::string Ftp(int port, const std::string& path, const std::string& user, const std::string& password) {
        return "ftp://127.0.0.1:" + std::to_string(port) + path + "|" + user + "|" + password + "|";
    }

    // work is handed to the service as /PATH, so its Pressvane subfolder holds the settings, the
    // in-flight record and the trace and receipt folders that the tests read.
    test::TempDir work;
    test::TempDir scratch;
    test::TempDir temp;  // the service's $TEMP
};

// One 200000-byte input is listed once and reaches both outputs byte for byte. The input folder
// ends up empty and no InUse.dat is left in the first output.
TEST_F(RelayRun, LocalInputReachesTwoLocalOutputs) {
    const std::string in = Folder("in"), a = Folder("a"), b = Folder("b");
    // Out0 names two folders separated by ", "; each one receives its own copy.
    Settings("[MoveFiles]\r\nIn0=" + in + "\r\nOut0=" + a + ", " + b + "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n");
    const std::string bytes = Bytes(200000, 1);
    Input(in, "bulletin 0600.txt", bytes);
    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_EQ(test::ReadWholeFile(a + "bulletin 0600.txt"), bytes);
    EXPECT_EQ(test::ReadWholeFile(b + "bulletin 0600.txt"), bytes);
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_FALSE(fs::exists(a + "InUse.dat"));
}

// Names that differ only in case are different files: each twin arrives
// under its own name, whether copied, moved or renamed from a temporary
// name, and the status lines name the file that is there.  (FTP names are
// never looked up without regard to case.)
TEST_F(RelayRun, CaseOnlyTwinsArriveUnderTheirOwnNames) {
    const std::string in = Folder("in"), inTmp = Folder("in tmp"), a = Folder("a"), b = Folder("b"),
                      c = Folder("c");
    // Route 0 copies to two folders. Route 1 writes under a temporary name and then renames, so
    // each of the three ways a file can arrive is tested with both twins.
    Settings("[MoveFiles]\r\n" + Route(0, in, a + ", " + b) +
             Route(1, inTmp, c, "Use-Tmp-Filename-During-Copy1=Yes\r\n"));
    // The twins differ in size (3000 and 2000 bytes), so if one twin overwrote the other, both the
    // content check and the size in the status line would fail.
    const std::map<std::string, std::string> twins{{"News.txt", Bytes(3000, 3)}, {"news.txt", Bytes(2000, 4)}};
    for (const auto& [name, bytes] : twins) {
        Input(in, name, bytes);
        Input(inTmp, name, bytes);
    }
    ASSERT_EQ(Run(), 0) << Output();
    const std::string log = Output();
    for (const std::string& out : {a, b, c}) {
        for (const auto& [name, bytes] : twins) {
            // The comparison uses == inside EXPECT_TRUE, so a failure prints the path and the log
            // instead of the random binary contents.
            EXPECT_TRUE(test::ReadWholeFile(out + name) == bytes) << out + name << "\n" << log;
            // For example: "to <a>News.txt FileSize: 3000.". The status line must name the twin
            // that is actually there.
            const std::string line = "to " + out + name + " FileSize: " + std::to_string(bytes.size()) + ".";
            EXPECT_NE(log.find(line), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(fs::is_empty(in));
    EXPECT_TRUE(fs::is_empty(inTmp));
}

// Only regular files are relayed.  A link (to a file elsewhere, a folder, or
// nothing) and a named pipe are passed over with one status line each and
// left as they are; opening the pipe would never return, so the run is
// limited, and the file after it still goes out.
TEST_F(RelayRun, PassesOverLinksAndPipes) {
    const std::string in = Folder("in"), out = Folder("out"), elsewhere = Folder("elsewhere");
    // Locking is turned on, so the single-entry check of the output below also shows that the lock
    // file was removed.
    Settings("[MoveFiles]\r\n" + Route(0, in, out, "LockOutputFolders0=Yes\r\n"));
    test::WriteWholeFile(elsewhere + "secret.txt", "not for the outputs");
    // There are three kinds of link: to a regular file outside the route, to a folder, and to a
    // path that does not exist.
    fs::create_symlink(elsewhere + "secret.txt", in + "a link.txt");
    fs::create_symlink(elsewhere, in + "b folder link");
    fs::create_symlink(elsewhere + "gone.txt", in + "c dangling.txt");
    ASSERT_EQ(::mkfifo((in + "d pipe.wav").c_str(), 0644), 0);
    Input(in, "e after.txt", "relayed");
    // The 20-second limit and exit status 0 show that the run ended by itself. An open of a FIFO
    // with no writer would have blocked it.
    EXPECT_EQ(Run({"Once", "EasyExit", "/M"}, 20s), 0) << Output();  // ended by itself
    const std::string log = Output();
    EXPECT_EQ(test::ReadWholeFile(out + "e after.txt"), "relayed") << log;
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << log;  // no InUse.dat
    for (const char* name : {"a link.txt", "b folder link", "c dangling.txt"}) {
        EXPECT_TRUE(fs::is_symlink(in + name)) << name;
        // The exact refusal line for each link. The check after it, where find equals rfind, means
        // the line appears exactly once.
        const std::string line = "Refusing the file " + std::string(name) + " in " + in + ": it is a symbolic link.";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << line;
    }
    EXPECT_NE(log.find("Refusing the file d pipe.wav in " + in + ": it is a named pipe."), std::string::npos) << log;
    EXPECT_TRUE(fs::is_fifo(in + "d pipe.wav"));
    EXPECT_EQ(test::ReadWholeFile(elsewhere + "secret.txt"), "not for the outputs");
    // The four entries that remain are the three links and the pipe. "e after.txt" was moved out.
    EXPECT_EQ(std::distance(fs::directory_iterator(in), fs::directory_iterator()), 4);
}

// Typed fixture: each TYPED_TEST gets a fresh Server member, which is constructed before the test
// body and so is already listening when the settings are written.
template <class Server>
class FtpRelayRun : public RelayRun {
protected:
    Server server;
};

// pure-ftpd reads LIST's argument as ls reads a command line: names with a
// blank show that the client finds them all the same.
using Servers = ::testing::Types<test::PyFtpServer, test::VsftpdServer, test::PureFtpdServer>;
TYPED_TEST_SUITE(FtpRelayRun, Servers);

// A single run uploads a local file into /drop and downloads /outgoing into a local folder. This
// checks content, removal at the source, the sizes reported, password hiding and the FTP client's
// state trace.
TYPED_TEST(FtpRelayRun, LocalToFtpAndBack) {
    auto& server = this->server;
    fs::create_directories(server.Root() / "drop");
    fs::create_directories(server.Root() / "outgoing");
    const std::string bytes = Bytes(300000, 2);
    test::WriteWholeFile((server.Root() / "outgoing/from server.wav").string(), bytes);
    // The remote file is set ten minutes in the past, so its age on the server listing is well
    // clear of the moment it was written.
    fs::last_write_time(server.Root() / "outgoing/from server.wav", fs::file_time_type::clock::now() - 10min);
    // Replaced through the rename of the upload, whatever RNTO does with a name that exists.
    test::WriteWholeFile((server.Root() / "drop/to server.txt").string(), "an earlier version");
    // Only the servers other than PyFtpServer hand their root to the user, and this happens before
    // the service connects.
    if constexpr (!std::is_same_v<TypeParam, test::PyFtpServer>) server.HandRootToUser();
    const std::string in = this->Folder("in"), back = this->Folder("back"), traces = this->Folder("trace");
    const std::string up = this->Ftp(server.Port(), "/drop", server.User(), server.Password());
    const std::string down = this->Ftp(server.Port(), "/outgoing", server.User(), server.Password());
    // Client tracing goes to the trace folder. Route 1 reads from FTP and sets no ProcessDatFiles1
    // key.
    this->Settings("[Pressvane]\r\nTraceLogFilename=" + traces + "run.log\r\nTraceLogFtpClient=Yes\r\n" +
                   "[MoveFiles]\r\nIn0=" + in + "\r\nOut0=" + up + "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n" +
                   "In1=" + down + "\r\nOut1=" + back + "\r\nScanTwice1=No\r\n");
    // The upload is the first 12345 bytes of the download's content, so the two directions report
    // different sizes (12345 and 300000) in the success lines.
    this->Input(in, "to server.txt", bytes.substr(0, 12345));
    ASSERT_EQ(this->Run(), 0) << this->Output();
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "drop/to server.txt").string()), bytes.substr(0, 12345))
        << this->Output();
    // Only the final "to server.txt" may remain in drop: no temporary or hidden upload copy may be
    // left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(server.Root() / "drop"), fs::directory_iterator()), 1)
        << "a hidden copy stayed";
    EXPECT_EQ(test::ReadWholeFile(back + "from server.wav"), bytes) << this->Output();
    EXPECT_FALSE(fs::exists(server.Root() / "outgoing/from server.wav"));
    EXPECT_TRUE(fs::is_empty(in));
    const std::string log = this->Output();
    // The status output must never show the FTP password, although it is part of the route
    // setting.
    EXPECT_EQ(log.find(server.Password()), std::string::npos);
    // The sizes the service reports are the ones that arrived.
    EXPECT_NE(log.find("Success: Output FileSize: 12345."), std::string::npos) << log;
    EXPECT_NE(log.find("Success: Output FileSize: 300000."), std::string::npos) << log;

    // The FTP sessions' state changes are traced by name, under the number
    // of their client, which the pool hands out from 1.
    std::string trace;
    // Every file in the trace folder is read, so the checks hold however the trace was split
    // across files.
    for (const auto& entry : fs::directory_iterator(traces)) trace += test::ReadWholeFile(entry.path().string());
    // The first client is numbered 1, and its first state change is from disconnected to
    // connecting.
    EXPECT_NE(trace.find(": 1 CFtpClient::SetState - state change from disconnected to connecting"), std::string::npos)
        << trace;
    // Together these transitions cover logon, one upload, one listing, one download and the final
    // disconnect.
    for (const char* change : {"connecting to loggingOn", "loggingOn to loggedOn", "enteringPassive to storing",
                               "storing to loggedOn", "enteringPassive to listing", "enteringPassive to retrieving",
                               "retrieving to loggedOn", "loggedOn to disconnected"})
        EXPECT_NE(trace.find(std::string(" CFtpClient::SetState - state change from ") + change), std::string::npos)
            << change << "\n" << trace;
    EXPECT_EQ(trace.find(server.Password()), std::string::npos);
}

// An FTP server is stopped while the service is part way through uploading eight files. Every file
// must end up either delivered whole under its final name or still in the input folder, and a
// second run to a new server delivers the rest.
TEST_F(RelayRun, ServerStoppedMidPassLosesNothing) {
    const std::string in = Folder("in");
    std::map<std::string, std::string> sent;
    // The eight files have distinct seeds and sizes (400000 to 400007 bytes), so a truncated or
    // swapped file is caught.
    for (int i = 0; i < 8; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".wav";
        sent[name] = Bytes(400000 + static_cast<size_t>(i), static_cast<unsigned>(i));
        Input(in, name, sent[name]);
    }
    std::map<std::string, std::string> delivered;
    // Scans a server's drop folder. Temporary and hidden copies are skipped. Any other name must
    // be one that was sent. A file still present in the input is left for the later run. All
    // others must match exactly and are recorded in delivered. An ASSERT inside this lambda only
    // returns from the lambda.
    auto collect = [&](const fs::path& root) {
        for (const auto& entry : fs::directory_iterator(root / "drop")) {
            const std::string name = entry.path().filename().string();
            // A copy cut short, never under a final name.
            if (entry.path().extension() == ".tmp" || IsHiddenCopyName(name)) continue;
            ASSERT_TRUE(sent.count(name)) << "unexpected file under a final name: " << name;
            if (fs::exists(in + name)) continue;  // still in the input: delivered again later
            EXPECT_EQ(test::ReadWholeFile(entry.path().string()), sent[name]) << name;
            delivered[name] = test::ReadWholeFile(entry.path().string());
        }
    };
    {
        test::PyFtpServer server;
        fs::create_directories(server.Root() / "drop");
        // One second between commands makes the pass slow enough to stop the server in it.  (Written
        // whole: a second [FTP] section after the fixture's would not be read.)
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[FTP]\r\nSeconds Delay Between FTP Commands=1\r\n"
                             "[MoveFiles]\r\nIn0=" + in + "\r\nOut0=" +
                                 Ftp(server.Port(), "/drop", server.User(), server.Password()) +
                                 "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nLockOutputFolders0=No\r\n"
                                 "Use-Tmp-Filename-During-Copy0=Yes\r\n");
        // Started directly instead of through Run, so the test can stop the server while the child
        // is still running.
        std::vector<std::string> argv{PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"};
        test::ChildProcess child(argv, scratch / "out.txt");
        // Polls for up to 60 seconds until at least two names in drop end in ".wav". Names ending
        // in ".tmp" do not count, so at least two uploads have finished when the server is
        // stopped.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            int whole = 0;
            for (const auto& entry : fs::directory_iterator(server.Root() / "drop"))
                whole += entry.path().extension() == ".wav";
            if (whole >= 2) break;
            std::this_thread::sleep_for(20ms);
        }
        server.Stop();
        // Losing the server must not hang the service or make it fail: it must still exit with 0
        // within 180 seconds.
        ASSERT_EQ(child.Wait(180s), 0) << Output();
        collect(server.Root());
    }
    // At least one file must be undelivered, otherwise the interruption proved nothing.
    ASSERT_LT(delivered.size(), sent.size()) << "the server was stopped too late to test anything";
    // Each file is either delivered or still in the input with its original bytes.
    for (const auto& [name, bytes] : sent)
        EXPECT_TRUE(delivered.count(name) || test::ReadWholeFile(in + name) == bytes) << name << " was lost";

    // A new server with its own root receives only the files left in the input. collect adds them
    // to the same delivered map, so the totals below count each file once.
    test::PyFtpServer again;
    fs::create_directories(again.Root() / "drop");
    Settings("[MoveFiles]\r\nIn0=" + in + "\r\nOut0=" + Ftp(again.Port(), "/drop", again.User(), again.Password()) +
             "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nUse-Tmp-Filename-During-Copy0=Yes\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    collect(again.Root());
    EXPECT_EQ(delivered.size(), sent.size());
    EXPECT_TRUE(fs::is_empty(in));
}

TEST_F(RelayRun, ExistingFreshLockIsWaitedForAndAStaleOneBroken) {
    const std::string in = Folder("in"), out = Folder("out");
    // "Lock Max Time Out Minutes=0" makes a lock held by someone else stop the copy instead of
    // being waited for over minutes.
    Settings("[Pressvane]\r\nLock Retry Delay Seconds=1\r\nLock Max Time Out Minutes=0\r\n[MoveFiles]\r\nIn0=" + in +
             "\r\nOut0=" + out + "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nLockOutputFolders0=Yes\r\n");
    Input(in, "a.txt", "a");
    // A lock file with contents this run did not write, and a current write time.
    test::WriteWholeFile(out + "InUse.dat", "\x01\x02\x03\x04");
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(Output().find("Can't lock dest folder"), std::string::npos);
    // The first run cannot lock the folder, so a.txt stays in the input.
    EXPECT_TRUE(fs::exists(in + "a.txt"));
    // Setting the lock's write time two hours back makes the second run treat it as too old, break
    // it, deliver and unlock.
    fs::last_write_time(out + "InUse.dat", fs::file_time_type::clock::now() - 2h);
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(Output().find("Lock file is too old"), std::string::npos);
    EXPECT_EQ(test::ReadWholeFile(out + "a.txt"), "a");
    EXPECT_FALSE(fs::exists(out + "InUse.dat"));
}

TEST_F(RelayRun, AnOutputFolderMissingAtTheCopyIsMadeFirst) {
    // The output is two folder levels that do not exist yet, and DontMakeDirs is passed in Run's
    // options.
    const std::string in = Folder("in"), out = work.Folder() + "not/yet/";
    Settings("[MoveFiles]\r\n" + Route(0, in, out, "LockOutputFolders0=Yes\r\n"));
    Input(in, "a.txt", "a");
    ASSERT_EQ(Run({"Once", "EasyExit", "/M", "DontMakeDirs"}), 0);
    EXPECT_EQ(test::ReadWholeFile(out + "a.txt"), "a") << Output();
    // The folder must exist before the lock is made, because no "Can't create lock file" line may
    // appear.
    EXPECT_EQ(Output().find("Can't create lock file"), std::string::npos);
}

TEST_F(RelayRun, TracedOperationsAreIndentedByTheirNesting) {
    const std::string in = Folder("in"), out = Folder("out"), traces = Folder("trace");
    Settings("[Pressvane]\r\nTraceLogFilename=" + traces + "run.log\r\nTraceLogFtpFile=Yes\r\n[MoveFiles]\r\n" +
             Route(0, in, out, "LockOutputFolders0=Yes\r\n"));
    Input(in, "a.txt", "a");
    ASSERT_EQ(Run(), 0);
    std::string trace;
    for (const auto& entry : fs::directory_iterator(traces)) trace += test::ReadWholeFile(entry.path().string());
    // Each line: "HH:MM:SS: <indent><name>".
    const auto indentOf = [&trace](const std::string& name) -> std::string {
        const size_t at = trace.find(name);
        if (at == std::string::npos) return "<missing " + name + ">";
        const size_t lineStart = trace.rfind('\n', at) + 1;
        const size_t stampEnd = trace.find(": ", lineStart) + 2;
        return trace.substr(stampEnd, at - stampEnd);
    };
    // Locking and unlocking are top-level operations. The check and the lock-file removal are
    // nested one level inside them, which is four spaces.
    EXPECT_EQ(indentOf("CPressvaneDlg::LockDir - Lock directory starting."), "") << trace;
    EXPECT_EQ(indentOf("CPressvaneDlg::CheckDirLock - Check for locked directory starting."), "    ") << trace;
    EXPECT_EQ(indentOf("CPressvaneDlg::UnLockDir - Unlock directory starting."), "") << trace;
    EXPECT_EQ(indentOf("CFTPFile::Remove - Removing file " + out + "InUse.dat starting."), "    ") << trace;
}

TEST_F(RelayRun, BatchFilesRunOnlyWhenStartedWithExecute) {
    // The output folder's name contains shell characters ($(x), ;, &&, quotes). ran.txt must
    // record exactly this path, unchanged.
    const std::string in = Folder("in"), out = Folder("out $(x) ;&& 'q'");
    Settings("[MoveFiles]\r\nIn0=" + in + "\r\nOut0=" + out +
             "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nExecuteBatsAfterMove0=Yes\r\n");
    // The script writes its own path ($0) into ran.txt in the folder it runs from.
    Input(in, "note.bat", "echo \"$0\" > \"$(dirname \"$0\")/ran.txt\"\n");
    ASSERT_EQ(Run(), 0);
    // Without the Execute option, the moved .bat stays in the output and is not run.
    EXPECT_TRUE(fs::exists(out + "note.bat"));  // not started with Execute
    Input(in, "note.bat", "echo \"$0\" > \"$(dirname \"$0\")/ran.txt\"\n");
    ASSERT_EQ(Run({"Once", "EasyExit", "/M", "Execute"}), 0);
    // With Execute, the script ran from the output folder, and the .bat is gone afterwards.
    EXPECT_EQ(test::ReadWholeFile(out + "ran.txt"), out + "note.bat\n");
    EXPECT_FALSE(fs::exists(out + "note.bat"));
}

// Every place the three credential forms of an output folder are written in:
// the lock, the unique number, the copy, the cart-named conversion, the
// receipt.  Afterwards no file the run wrote shows the password.
TEST_F(RelayRun, EveryCredentialFormReachesTheServerAsItsUserAndThePasswordIsNeverShown) {
    // Each credential form is used for a lock, a unique counter, a copy, a cart-named conversion
    // and a receipt. Then every file the run wrote is scanned for the password.
    test::PyFtpServer server;
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port());
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    // Three forms of one server path: no slash, a slash before the credentials, and a slash after
    // them.
    const std::vector<std::string> forms = {base + "/o0" + logon, base + "/o1/" + logon, base + "/o2" + logon + "/"};
    std::string routes = "[Cart chunk]\r\nconvert-cart-to-chunk=Yes\r\nTargetName-from-CART=CUTID\r\n[MoveFiles]\r\n";
    // A 2048-byte cart chunk with "0101" at offset 0 and "CUT123" at offset 132. The conversion is
    // expected to produce CUT123.mp3.
    std::string cart(2048, '\0');
    cart.replace(0, 4, "0101");
    cart.replace(132, 6, "CUT123");
    const std::string wav = test::PcmWav(1, 22050, 16, 22050 * 2, test::Chunk("cart", cart));
    for (size_t n = 0; n < forms.size(); ++n) {
        fs::create_directories(server.Root() / ("o" + std::to_string(n)));
        const std::string in = Folder("in" + std::to_string(n));
        const std::string k = std::to_string(n);
        // Each route locks its folder, numbers its files, sends a receipt and converts audio.
        // Every key uses the route's own index k.
        routes += Route(static_cast<int>(n), in, forms[n],
                        "LockOutputFolders" + k + "=Yes\r\nUniqueFile" + k + "=Yes\r\nSendReceiptViaPinwell" + k +
                            "=Yes\r\nAudioFormat" + k + "=85\r\nAudioBitrate" + k + "=64000\r\n");
        Input(in, "a.txt", "story " + k);
        Input(in, "budget.wav", wav);
    }
    Settings("[Pressvane]\r\nLock Retry Delay Seconds=1\r\n[FTP]\r\nDelay After Logon In Seconds=0\r\n" + routes);
    ASSERT_EQ(Run(), 0);
    const std::string output = Output();
    for (size_t n = 0; n < forms.size(); ++n) {
        const fs::path out = server.Root() / ("o" + std::to_string(n));
        EXPECT_TRUE(fs::exists(out / "ID.dat")) << forms[n] << "\n" << output;
        EXPECT_FALSE(fs::exists(out / "InUse.dat")) << forms[n];
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) {
            std::string name = entry.path().filename().string();
            // Unique names are a five-digit counter followed by "a.txt", which is 10 characters.
            // They are folded to one placeholder so the listing can be compared exactly.
            if (name.size() == 10 && name.ends_with("a.txt")) {
                EXPECT_EQ(test::ReadWholeFile(entry.path().string()), "story " + std::to_string(n));
                name = "NNNNNa.txt";  // numbered from the folder's counter
            }
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"CUT123.mp3", "ID.dat", "NNNNNa.txt"})) << forms[n] << "\n" << output;
        EXPECT_TRUE(fs::is_empty(work.Path() / ("in" + std::to_string(n)))) << forms[n];
    }
    // Only the form with a slash before the credentials produces the "Changing Output filename"
    // line.
    EXPECT_NE(output.find("Changing Output filename from " + base + "/o1/"), std::string::npos) << output;
    // A receipt for every delivery, with the size the server has.
    std::string receipts;
    // Receipts are written under work/PINWELL. All of them are read together.
    for (const auto& entry : fs::directory_iterator(work.Path() / "PINWELL"))
        receipts += test::ReadWholeFile(entry.path().string());
    size_t cutReceipts = 0;
    // Counts each occurrence of the CUT123 receipt header. The count must be one per form, which
    // is 3.
    for (size_t at = 0; (at = receipts.find("Received CUT123.mp3\r\nFile Size: ", at)) != std::string::npos; ++at)
        ++cutReceipts;
    EXPECT_EQ(cutReceipts, forms.size()) << receipts;
    EXPECT_EQ(receipts.find("File Size: 0\r\n"), std::string::npos) << receipts;
    // The server log must show no USER command with an empty name.
    EXPECT_EQ(server.Log().find("USER \r"), std::string::npos);  // no logon without a user

    // Status lines, logs, receipts, messages, debug and temporary files: none
    // may hold the password (the settings file is where it is kept).
    std::vector<fs::path> written{scratch / "out.txt"};
    // Collects every regular file under work and temp except the settings file, plus the captured
    // output.
    for (const fs::path& root : {work.Path(), temp.Path()})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().filename() != "Pressvane.ini") written.push_back(entry.path());
    // More than three files must be found, so the password scan covers real output.
    EXPECT_GT(written.size(), 3u);
    for (const fs::path& file : written)
        EXPECT_EQ(test::ReadWholeFile(file.string()).find(server.Password()), std::string::npos) << file;
}

// The operator reads why an FTP output failed, not only that it did.
TEST_F(RelayRun, AnFtpOutputThatCannotBeReachedSaysWhy) {
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "drop");
    // Starts a server, takes its port and stops it, so route 0 aims at a port that is no longer
    // listening.
    const int closedPort = [] {
        test::PyFtpServer gone;
        const int port = gone.Port();
        gone.Stop();
        return port;
    }();
    const std::string in0 = Folder("in0"), in1 = Folder("in1");
    // Route 0 cannot connect. Route 1 reaches a live server but logs on with the wrong password.
    Settings("[FTP]\r\nDelay After Logon In Seconds=0\r\n[MoveFiles]\r\n" +
             Route(0, in0, "ftp://127.0.0.1:" + std::to_string(closedPort) + "/drop/|editor|s3cret|",
                   "LockOutputFolders0=Yes\r\n") +
             Route(1, in1, Ftp(server.Port(), "/drop", server.User(), "wrong-password"),
                   "LockOutputFolders1=Yes\r\n"));
    Input(in0, "a.txt", "a");
    Input(in1, "b.txt", "b");
    ASSERT_EQ(Run(), 0);
    const std::string output = Output();
    EXPECT_NE(output.find("Its lock file could not be checked."), std::string::npos) << output;
    EXPECT_NE(output.find("Connection refused"), std::string::npos) << output;
    // The server's 530 reply is quoted as received, ending at its own period.
    EXPECT_NE(output.find("the server refused the logon: 530 Authentication failed.\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("failed.."), std::string::npos) << output;  // the reply's own period, not another
    // Neither route delivers, so both inputs stay in place.
    EXPECT_TRUE(fs::exists(in0 + "a.txt"));
    EXPECT_TRUE(fs::exists(in1 + "b.txt"));
}

TEST_F(RelayRun, AUniqueNameNeverReplacesAFileWhenTheCounterWrapsOrIsLost) {
    const std::string in = Folder("in"), out = Folder("out");
    Settings("[MoveFiles]\r\n" + Route(0, in, out, "UniqueFile0=Yes\r\nLockOutputFolders0=Yes\r\n"));
    // An existing 00000b.txt means that when the counter wraps to 0, the next name is already
    // taken.
    test::WriteWholeFile(out + "ID.dat", std::string("\x9f\x86\x01\x00", 4));  // 99999: the next wraps to 0
    test::WriteWholeFile(out + "00000b.txt", "an earlier b");
    Input(in, "a.txt", "a");
    Input(in, "b.txt", "b");
    ASSERT_EQ(Run(), 0);
    // a takes 99999. The counter wraps to 0, but 00000b.txt exists, so b goes to 00001b.txt and
    // the earlier file is kept.
    EXPECT_EQ(test::ReadWholeFile(out + "99999a.txt"), "a");
    EXPECT_EQ(test::ReadWholeFile(out + "00000b.txt"), "an earlier b");
    EXPECT_EQ(test::ReadWholeFile(out + "00001b.txt"), "b");

    // With ID.dat gone, numbering starts again at 0. 00000 and 00001 are taken, so "b again" lands
    // in 00002b.txt.
    fs::remove(out + "ID.dat");  // lost: numbering starts again at 0
    Input(in, "b.txt", "b again");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(test::ReadWholeFile(out + "00000b.txt"), "an earlier b");
    EXPECT_EQ(test::ReadWholeFile(out + "00001b.txt"), "b");
    EXPECT_EQ(test::ReadWholeFile(out + "00002b.txt"), "b again");
    EXPECT_TRUE(fs::is_empty(in));
}

// A run killed while it held a lock (what the in-flight record then holds,
// written here as the killed run left it): the next start releases that
// lock at once, on a local and on an FTP folder, and delivers.
TEST_F(RelayRun, TheLockACrashedRunLeftIsReleasedAtTheNextStart) {
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "drop");
    const std::string in0 = Folder("in0"), in1 = Folder("in1"), out = Folder("out");
    const std::string ftpFolder = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/drop/";
    Settings("[MoveFiles]\r\n" + Route(0, in0, out, "LockOutputFolders0=Yes\r\n") +
             Route(1, in1, ftpFolder + "|" + server.User() + "|" + server.Password() + "|", "LockOutputFolders1=Yes\r\n"));
    const std::string ownerId = "\x11\x22\x33\x44";  // 0x44332211, little endian
    test::WriteWholeFile(out + "InUse.dat", ownerId);
    // The temporary lock name carries the same owner id in hex, 44332211.
    test::WriteWholeFile(out + "InUse44332211.tmp", ownerId);
    // The FTP lock's bytes read as 08776655 in the same little-endian way, which is the id the
    // second record names.
    test::WriteWholeFile((server.Root() / "drop/InUse.dat").string(), "\x55\x66\x77\x08");
    // The record names the local folder; a second start finds the FTP one.
    test::WriteWholeFile(work / "Pressvane/InFlight.dat", "lock\t44332211\t" + out + "\r\n");
    Input(in0, "a.txt", "a");
    ASSERT_EQ(Run(), 0);
    std::string output = Output();
    // The leftover local lock is removed at once, with no wait for access.
    EXPECT_NE(output.find("Removed the lock file this service left in folder " + out), std::string::npos) << output;
    EXPECT_EQ(output.find("Waiting for access to dest folder " + out), std::string::npos) << output;
    EXPECT_EQ(test::ReadWholeFile(out + "a.txt"), "a");
    EXPECT_FALSE(fs::exists(out + "InUse.dat"));
    EXPECT_FALSE(fs::exists(out + "InUse44332211.tmp"));

    test::WriteWholeFile(work / "Pressvane/InFlight.dat", "lock\t08776655\t" + ftpFolder + "\r\n");
    Input(in1, "b.txt", "b");
    ASSERT_EQ(Run(), 0);
    output = Output();
    EXPECT_EQ(test::ReadWholeFile((server.Root() / "drop/b.txt").string()), "b") << output;
    EXPECT_FALSE(fs::exists(server.Root() / "drop/InUse.dat"));
    // After a clean run the in-flight record is left empty.
    EXPECT_EQ(test::ReadWholeFile(work / "Pressvane/InFlight.dat"), "");

    // Another writer's lock is not ours to release: it is waited for.
    test::WriteWholeFile(out + "InUse.dat", "\x01\x02\x03\x04");
    test::WriteWholeFile(work / "Pressvane/InFlight.dat", "lock\t44332211\t" + out + "\r\n");
    // Only route 0 remains, and "Lock Max Time Out Minutes=0" makes the run give up instead of
    // waiting.
    Settings("[Pressvane]\r\nLock Max Time Out Minutes=0\r\nLock Retry Delay Seconds=1\r\n[MoveFiles]\r\n" +
             Route(0, in0, out, "LockOutputFolders0=Yes\r\n"));
    Input(in0, "c.txt", "c");
    ASSERT_EQ(Run(), 0);
    output = Output();
    // The other writer's lock is left exactly as it was, and c.txt stays in the input.
    EXPECT_EQ(test::ReadWholeFile(out + "InUse.dat"), "\x01\x02\x03\x04");
    EXPECT_TRUE(fs::exists(in0 + "c.txt")) << output;
}

}  // namespace
}  // namespace pv
