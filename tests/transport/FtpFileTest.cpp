#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>

#include "support/FtpServers.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "platform/PrivateTempFolder.h"
#include "transport/FtpFile.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ScriptedFtpServer;
using Step = ScriptedFtpServer::Step;

// Zero waits between commands and after logon keep the tests fast; tracing is on so the reporter's
// text can be searched.
FileAccessSettings FastSettings() {
    FileAccessSettings settings;
    settings.secondsBetweenFtpCommands = 0;
    settings.delayAfterLogonSeconds = 0;
    settings.traceFtpFile = true;
    settings.client.traceClient = true;
    settings.client.timeout = 3s;
    return settings;
}

class FileObject : public ::testing::Test {
protected:
    // Writes the bytes to in.txt, opens it with a new CFTPFile and collects every line ReadLine
    // returns.
    std::vector<std::string> Lines(const std::string& bytes) {
        test::WriteWholeFile(dir / "in.txt", bytes);
        CFTPFile file(access);
        EXPECT_TRUE(file.Open(dir / "in.txt", platform::File::modeRead));
        std::vector<std::string> lines;
        for (std::string line; file.ReadLine(line);) lines.push_back(line);
        return lines;
    }

    test::TempDir dir;
    test::RecordingReporter reporter;
    FileAccess access{reporter, platform::DefaultClock(), FastSettings()};
};

TEST_F(FileObject, EveryLineEndReadsTheSameWay) {
    // CR, CRLF, LF, and LF followed by CR each end one line, so "d\n\re" gives "d" then "e". A
    // last line without an end is still read, and an empty file gives no lines.
    EXPECT_EQ(Lines("a\rb\r\nc\nd\n\re"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Lines("one\r\n\r\nthree"), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(Lines(""), (std::vector<std::string>{}));
}

TEST_F(FileObject, CarriageReturnsBeforeALineFeedBelongToItsLineEnd) {
    // Any CRs directly before an LF form one line end with it. Without a following LF each CR ends
    // a line, so "c\r\r" gives "c" and an empty line.
    EXPECT_EQ(Lines("a\r\r\nb\r\r\r\nc\r\r"), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(Lines("a\r\rb\n\r\rc"), (std::vector<std::string>{"a", "", "b", "", "c"}));
    // A run of them longer than the read buffer, then a line feed.
    EXPECT_EQ(Lines("a" + std::string(70000, '\r') + "\nb"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FileObject, AReadErrorIsNoted) {
    CFTPFile file(access);
    test::WriteWholeFile(dir / "in.txt", "x\n");
    ASSERT_TRUE(file.Open(dir / "in.txt", platform::File::modeRead));
    std::string line;
    while (file.ReadLine(line)) {}
    EXPECT_FALSE(file.ReadFailed());
    // Opening a folder succeeds, but reading it fails and sets ReadFailed.
    ASSERT_TRUE(file.Open(dir.Path().string(), platform::File::modeRead));  // reading a folder fails
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_TRUE(file.ReadFailed());
    ASSERT_TRUE(file.Open(dir.Path().string(), platform::File::modeRead));
    // Opening again clears ReadFailed, and a block Read of the folder sets it once more.
    EXPECT_FALSE(file.ReadFailed());
    char block[8];
    EXPECT_EQ(file.Read(block, sizeof block), 0);
    EXPECT_TRUE(file.ReadFailed());
}

TEST_F(FileObject, LongLinesAndALineEndAcrossTheBufferEdgeReadWhole) {
    const std::string longLine(70000, 'x');
    EXPECT_EQ(Lines(longLine + "\nnext\n"), (std::vector<std::string>{longLine, "next"}));
    // The LF arrives only in the next buffer fill and must still join the CR as one line end.
    const std::string edge(65535, 'y');  // its CR is the last byte of the first buffer fill
    EXPECT_EQ(Lines(edge + "\r\nafter"), (std::vector<std::string>{edge, "after"}));
}

TEST_F(FileObject, PositionFollowsTheLinesReadAndWritesLandThere) {
    test::WriteWholeFile(dir / "f.txt", "ab\r\ncd\r\nef\r\n");
    CFTPFile file(access);
    ASSERT_TRUE(file.Open(dir / "f.txt", platform::File::modeReadWrite));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    // Reading "ab\r\n" leaves the position at 4; a zero seek from the current position returns the
    // same 4.
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_EQ(file.Seek(0, CFileString::seekCurrent), 4);
    // WriteText turns "\n" into "\r\n", so "XY\r\n" overwrites "cd\r\n" in place.
    file.WriteText("XY\n");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "f.txt"), "ab\r\nXY\r\nef\r\n");
}

TEST_F(FileObject, WriteErrorMakesCloseFail) {
    CFTPFile file(access);
    // /dev/full opens for writing but every write to it fails; the failure must show when Close
    // returns.
    ASSERT_TRUE(file.Open("/dev/full", platform::File::modeWrite));
    file.WriteText(std::string(100000, 'z'));
    EXPECT_FALSE(file.Close());
}

TEST_F(FileObject, LocalExistRemoveMkdirAndCopy) {
    fs::create_directory(dir / "empty");
    test::WriteWholeFile(dir / "99.bin", std::string(99, 'b'));
    CFTPFile file(access);
    // On the local disk an existing empty folder counts as existing; compare the remote case
    // below.
    EXPECT_TRUE(file.Exist(dir.Folder() + "empty/"));
    EXPECT_FALSE(file.Exist(dir.Folder() + "missing/"));
    // The size argument must match exactly: 99 passes and 100 fails.
    EXPECT_TRUE(file.Exist(dir / "99.bin", 99));
    EXPECT_FALSE(file.Exist(dir / "99.bin", 100));
    // Removing a file that is not there still returns 0.
    EXPECT_EQ(file.Remove(dir / "never-there.txt"), 0);

    // Missing parent folders a and a/b are created as well.
    EXPECT_EQ(file.mkdir(dir.Folder() + "a/b/c"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));

    struct stat before {};
    ::stat((dir / "99.bin").c_str(), &before);
    ASSERT_TRUE(file.CopyFile(dir / "99.bin", dir / "a/copy.bin"));
    struct stat after {};
    ::stat((dir / "a/copy.bin").c_str(), &after);
    // The copy keeps the source's modification time.
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    // With the third argument true, copying onto the existing copy fails and leaves an error text.
    EXPECT_FALSE(file.CopyFile(dir / "99.bin", dir / "a/copy.bin", true));
    EXPECT_FALSE(file.ErrorText().empty());

    EXPECT_EQ(file.Rename(dir / "a/copy.bin", dir / "a/moved.bin"), 0);
    // The destination exists, so the rename returns -1 instead of replacing it.
    EXPECT_EQ(file.Rename(dir / "99.bin", dir / "a/moved.bin"), -1);  // never replaces
}

TEST_F(FileObject, TempNamesAndNumberFiles) {
    CFTPFile file(access);
    std::string path = "C:\\out\\story.htm";
    // The temporary name is placed in the same folder and starts with "ZZQMTemp".
    ASSERT_TRUE(file.MakeTempName(path));
    EXPECT_EQ(path.rfind("C:\\out\\ZZQMTemp", 0), 0u);
    std::string ftp = "ftp://h/out|ed|pw|/story.htm";
    // For an FTP path the temporary name goes into the folder part and the "|ed|pw|" logon stays
    // at the end. A path missing its final "|" is refused.
    ASSERT_TRUE(file.MakeTempName(ftp));
    EXPECT_EQ(ftp.substr(0, 16), "ftp://h/out/ZZQM");
    EXPECT_EQ(ftp.substr(ftp.size() - 7), "|ed|pw|");
    std::string bad = "ftp://h/out|ed|pw";
    EXPECT_FALSE(file.MakeTempName(bad));

    // Each call returns the next number; the text form is zero-padded to five digits.
    const int first = file.GetNextNumber(dir.Folder());
    EXPECT_EQ(file.GetNextNumber(dir.Folder()), first + 1);
    EXPECT_EQ(file.GetNextNumberText(dir / "story.htm"), [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%05d", first + 2);
        return std::string(text);
    }());
    test::WriteWholeFile(dir / "ID.dat", std::string("\x9f\x86\x01\x00", 4));  // 99999
    // The stored value is returned once, then the next call wraps to 0.
    EXPECT_EQ(file.GetNextNumber(dir.Folder()), 99999);
    EXPECT_EQ(file.GetNextNumber(dir.Folder()), 0);
}

// ---------------------------------------------------------------------------
// Against real servers

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

template <class Server>
class FtpFileOnServer : public ::testing::Test {
protected:
    std::string Url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + path;
    }
    std::string WithLogon(const std::string& folder, const std::string& rest) const {
        return Url(folder) + "|" + server.User() + "|" + server.Password() + "|" + rest;
    }
    // The same file on the test machine's disk under the server root.
    std::string OnServer(const std::string& path) const { return (server.Root() / path).string(); }
    // What a test (running as root) put under the root becomes the FTP user's.
    void HandOver() {
        if constexpr (requires { server.HandRootToUser(); }) server.HandRootToUser();
    }

    Server server;
    test::TempDir dir;
    test::RecordingReporter reporter;
    FileAccess access{reporter, platform::DefaultClock(), FastSettings()};
};

using ServerTypes = ::testing::Types<test::PyFtpServer, test::VsftpdServer, test::PureFtpdServer>;
TYPED_TEST_SUITE(FtpFileOnServer, ServerTypes);

// "/in" with "/a.txt" and "/in/" with "a.txt" must reach the same file. The second upload replaces
// the first.
TYPED_TEST(FtpFileOnServer, CredentialsBeforeOrAfterTheSlashAddressTheSameFile) {
    fs::create_directory(this->server.Root() / "in");
    this->HandOver();
    test::WriteWholeFile(this->dir / "a.txt", "first");
    CFTPFile file(this->access);
    ASSERT_TRUE(file.CopyFile(this->dir / "a.txt", this->WithLogon("/in", "/a.txt"))) << file.ErrorText();
    EXPECT_EQ(test::ReadWholeFile(this->OnServer("in/a.txt")), "first");
    test::WriteWholeFile(this->dir / "a.txt", "second!");
    ASSERT_TRUE(file.CopyFile(this->dir / "a.txt", this->WithLogon("/in/", "a.txt"))) << file.ErrorText();
    EXPECT_EQ(test::ReadWholeFile(this->OnServer("in/a.txt")), "second!");

    ASSERT_TRUE(file.CopyFile(this->WithLogon("/in", "/a.txt"), this->dir / "back.txt")) << file.ErrorText();
    EXPECT_EQ(test::ReadWholeFile(this->dir / "back.txt"), "second!");
    // All three copies share one pooled logon.
    EXPECT_EQ(this->access.LoggedOnClientCount(), 1);  // one logon, reused after NOOP
    // The password never appears in the reporter's text.
    EXPECT_EQ(this->reporter.AllText().find(this->server.Password()), std::string::npos);
}

// A zero-byte file must be uploaded and downloaded, and the download must create the local file.
TYPED_TEST(FtpFileOnServer, EmptyFilesTravelToo) {
    this->HandOver();
    test::WriteWholeFile(this->dir / "empty.txt", "");
    CFTPFile file(this->access);
    ASSERT_TRUE(file.CopyFile(this->dir / "empty.txt", this->WithLogon("/", "empty.txt"))) << file.ErrorText();
    ASSERT_TRUE(file.CopyFile(this->WithLogon("/", "empty.txt"), this->dir / "back.txt")) << file.ErrorText();
    EXPECT_TRUE(fs::exists(this->dir / "back.txt"));
}

// Names a server may read as more than one LIST argument, an option or a
// pattern: the size checks after each copy must find them, and never a
// neighbour that such a reading names instead.
TYPED_TEST(FtpFileOnServer, NamesWithBlanksDashesAndBracketsTravelBothWaysByteIdentical) {
    fs::create_directory(this->server.Root() / "news");
    // Neighbours that "news 0600.txt" split at its blank and "rundown[2].txt"
    // taken as a pattern would name.
    for (const char* neighbour : {"news", "rundown2.txt"})
        test::WriteWholeFile(this->OnServer(std::string("news/") + neighbour), "decoy");
    this->HandOver();
    // 3 MiB plus 11 bytes, seed 6.
    const std::string big = RandomBytes(3 * 1024 * 1024 + 11, 6);
    fs::create_directory(this->dir.Path() / "back");
    CFTPFile file(this->access);
    for (const std::string name : {"news 0600.txt", "-draft.txt", "rundown[2].txt"}) {
        // Empty first, then the large file replaces it on both sides.
        for (const std::string& bytes : {std::string(), big}) {
            // Names the case in failure messages, for example "-draft.txt (0 bytes)".
            const std::string what = name + " (" + std::to_string(bytes.size()) + " bytes)";
            test::WriteWholeFile(this->dir / name, bytes);
            ASSERT_TRUE(file.CopyFile(this->dir / name, this->WithLogon("/news/", name)))
                << what << ": " << file.ErrorText() << "\n" << this->reporter.AllText();
            EXPECT_TRUE(test::ReadWholeFile(this->OnServer("news/" + name)) == bytes) << what;
            ASSERT_TRUE(file.CopyFile(this->WithLogon("/news/", name), this->dir / ("back/" + name)))
                << what << ": " << file.ErrorText() << "\n" << this->reporter.AllText();
            EXPECT_TRUE(test::ReadWholeFile(this->dir / ("back/" + name)) == bytes) << what;
        }
    }
    // The decoys keep their content, so no transfer wrote to a neighbour.
    for (const char* neighbour : {"news", "rundown2.txt"})
        EXPECT_EQ(test::ReadWholeFile(this->OnServer(std::string("news/") + neighbour)), "decoy");
}

TYPED_TEST(FtpFileOnServer, BadCredentialFormIsRefusedWithoutShowingThePassword) {
    CFTPFile file(this->access);
    // Only two fields follow the URL, so the path is refused before any logon.
    EXPECT_FALSE(file.CopyFile(this->dir / "x.txt", this->Url("/in") + "|" + this->server.User() + "|" +
                                                        this->server.Password()));
    EXPECT_EQ(file.ErrorText().find("Improperly formatted path: "), 0u);
    // The error quotes the path without its password.
    EXPECT_EQ(file.ErrorText().find(this->server.Password()), std::string::npos);
}

TYPED_TEST(FtpFileOnServer, ExistRemoveMkdirAndRename) {
    fs::create_directory(this->server.Root() / "empty");
    fs::create_directory(this->server.Root() / "full");
    test::WriteWholeFile(this->OnServer("full/99.bin"), std::string(99, 'b'));
    this->HandOver();
    CFTPFile file(this->access);
    // Supplies the logon for URLs that carry no credential fields.
    file.SetCredentials(this->server.User(), this->server.Password());
    EXPECT_TRUE(file.Exist(this->Url("/full/99.bin"), 99));
    EXPECT_FALSE(file.Exist(this->Url("/full/99.bin"), 100));
    EXPECT_TRUE(file.Exist(this->Url("/full/")));
    // On the server an empty folder counts as not existing, unlike the local case.
    EXPECT_FALSE(file.Exist(this->Url("/empty/")));
    EXPECT_EQ(file.ExistState(this->Url("/full/none.txt")), platform::Existence::absent);
    // Removing a missing remote file returns 0, as locally.
    EXPECT_EQ(file.Remove(this->Url("/full/none.txt")), 0);
    EXPECT_EQ(file.Remove(this->Url("/full/99.bin")), 0);
    EXPECT_FALSE(fs::exists(this->server.Root() / "full/99.bin"));

    EXPECT_EQ(file.mkdir(this->Url("/x/y/z")), 0);
    EXPECT_TRUE(fs::is_directory(this->server.Root() / "x/y/z"));

    test::WriteWholeFile(this->OnServer("x/old.txt"), "o");
    // Hands the file just written as root to the FTP user before it is renamed.
    this->HandOver();
    EXPECT_EQ(file.Rename(this->Url("/x/old.txt"), this->Url("/x/new.txt")), 0) << file.ErrorText();
    EXPECT_TRUE(fs::exists(this->server.Root() / "x/new.txt"));
}

TYPED_TEST(FtpFileOnServer, OpenDownloadsAndCloseUploadsOnlyWhatWasWritten) {
    test::WriteWholeFile(this->OnServer("page.htm"), "line 1\r\nline 2\r\n");
    this->HandOver();
    CFTPFile file(this->access);
    // Opening for reading fetches the remote file so ReadLine can read it.
    ASSERT_TRUE(file.Open(this->WithLogon("/", "page.htm"), platform::File::modeRead)) << file.ErrorText();
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "line 1");
    ASSERT_TRUE(file.Close());

    // Opening for writing creates the remote file when Close uploads it.
    ASSERT_TRUE(file.Open(this->WithLogon("/", "new.htm"), platform::File::modeWrite | platform::File::modeCreate));
    file.WriteText("fresh\n");
    ASSERT_TRUE(file.Close()) << file.ErrorText();
    // The written "\n" arrives on the server as "\r\n".
    EXPECT_EQ(test::ReadWholeFile(this->OnServer("new.htm")), "fresh\r\n");
    // No temporary copy stays behind: the folder holds only its owner's lock.
    for (const auto& entry : fs::directory_iterator(this->access.TempFolder()))
        EXPECT_EQ(entry.path().filename(), platform::PrivateTempFolder::kLockName);
}

TEST(FtpFileRename, BetweenTwoServersIsRefusedWithoutContactingEither) {
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    CFTPFile file(access);
    // The two URLs name different servers; the rename returns -1 and no client is logged on.
    EXPECT_EQ(file.Rename("ftp://one.invalid/a.txt", "ftp://two.invalid/a.txt"), -1);
    EXPECT_EQ(access.LoggedOnClientCount(), 0);
}

// A file that is still there after a refused removal: the failure keeps the
// server's reason, which the look that found the file still there never clears.
TEST(FtpFileRemove, ARefusedRemovalSaysWhy) {
    // The folder's permissions make the server refuse the removal.
    test::PyFtpServer server({.folderPermissions = {{"Locked", "elr"}}});
    test::WriteWholeFile(server.Root() / "Locked/kept.txt", "kept");
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    CFTPFile file(access);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/Locked/|" + server.User() + "|" +
                            server.Password() + "|kept.txt";
    EXPECT_EQ(file.Remove(url), -1);
    // The error text starts with the server's 550 reply.
    EXPECT_EQ(file.ErrorText().substr(0, 4), "550 ") << file.ErrorText();
    EXPECT_TRUE(fs::exists(server.Root() / "Locked/kept.txt"));
}

// A failed copy tells a file that is not there from a server that could not
// be asked, in the words CopyFile puts in its error text.
TEST(FtpFileCopy, AFailureSaysWhatKindItWas) {
    test::PyFtpServer server;
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "news");
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    const std::string served = "ftp://127.0.0.1:" + std::to_string(server.Port());
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    const std::string nobody = "ftp://127.0.0.1:1";  // nothing listens there
    const struct {
        std::string from, to;
        Status::Code code;
        std::string words;
    } cases[] = {
        {served + "/missing.txt" + logon, dir / "got.txt", Status::Code::notFound,
         "Failed to get file " + served + "/missing.txt. Failed to get srce size."},
        {dir / "none.txt", served + "/none.txt" + logon, Status::Code::notFound,
         "Failed to get file " + dir / "none.txt" + ". Failed to get srce size."},
        {nobody + "/a.txt|ed|pw|", dir / "got.txt", Status::Code::ioError,
         "Failed to get file " + nobody + "/a.txt. Failed to get srce size."},
        {dir / "a.txt", nobody + "/a.txt|ed|pw|", Status::Code::refused,
         "Failed to Put file " + nobody + "/a.txt. Failed to logon to server."},
    };
    for (const auto& c : cases) {
        CFTPFile file(access);
        // Copy returns a Status; CopyFile on the same pair must return false and leave the same
        // message as its error text.
        const Status copied = file.Copy(Location::ParseWithoutPathChecks(c.from), Location::ParseWithoutPathChecks(c.to));
        EXPECT_EQ(copied.code(), c.code) << c.from << " -> " << c.to << ": " << copied.message();
        EXPECT_EQ(copied.message().substr(0, c.words.size()), c.words);
        EXPECT_FALSE(file.CopyFile(c.from, c.to));
        EXPECT_EQ(file.ErrorText(), copied.message());
    }
    // No failed download leaves a local file behind.
    EXPECT_FALSE(fs::exists(dir / "got.txt"));
}

// The server closes after the first MKD and accepts a second connection. The second call must
// notice the dead client, log on anew and replace it in the pool instead of adding one.
TEST(FtpFilePool, ClientIsReplacedWhenItsServerWentAway) {
    std::vector<Step> steps = ScriptedFtpServer::LoginSteps();
    steps.push_back(Step::Expect("MKD", "257 made\r\n"));
    steps.push_back(Step::Close());
    steps.push_back(Step::Accept());
    for (const Step& step : ScriptedFtpServer::LoginSteps()) steps.push_back(step);
    steps.push_back(Step::Expect("MKD", "257 made\r\n"));
    ScriptedFtpServer server(steps);
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    CFTPFile file(access);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a|ed|pw|";
    EXPECT_EQ(file.mkdirInternal(url), 0);
    EXPECT_EQ(file.mkdirInternal(url), 0) << file.ErrorText();
    EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    EXPECT_EQ(access.LoggedOnClientCount(), 1);
    // The count other threads read (the window's) follows the pool.
    EXPECT_EQ(access.OpenConnections(), 1);
    access.CloseAllFtpClients();
    EXPECT_EQ(access.OpenConnections(), 0);
}

// Two upload attempts the server cuts short (or refuses), then what the
// removal of the partial file gets.
std::vector<Step> CutUploads(const char* storReply, std::vector<Step> after) {
    std::vector<Step> steps = ScriptedFtpServer::LoginSteps();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) steps.push_back(Step::Expect("NOOP", "200 ok\r\n"));
        steps.push_back(Step::Expect("TYPE I", "200 ok\r\n"));
        steps.push_back(Step::Expect("PASV"));
        steps.push_back(Step::PasvReply());
        steps.push_back(Step::Expect("STOR", storReply));
        // A 1xx reply opens the transfer, and the server reads the data then aborts with 426. A
        // refusal gets no data exchange.
        if (storReply[0] == '1') {
            steps.push_back(Step::DataReceive());
            steps.push_back(Step::Send("426 Connection closed; transfer aborted\r\n"));
        }
    }
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

TEST(FtpFileUpload, ACutUploadIsRemovedFromTheServer) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", std::string(100000, 'a'));
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    {
        // After both cut attempts, a NOOP and a DELE of the partial file.
        ScriptedFtpServer server(CutUploads("150 Ok to send data\r\n",
                                            {Step::Expect("NOOP", "200 ok\r\n"), Step::Expect("DELE", "250 gone\r\n")}));
        CFTPFile file(access);
        const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/out/|ed|pw|a.txt";
        EXPECT_FALSE(file.CopyFile(dir / "a.txt", url));
        EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
        // The partial file is deleted by its path alone, without the logon fields.
        EXPECT_EQ(server.ReceivedCommands().back(), "DELE /out/a.txt");
        EXPECT_NE(file.ErrorText().find("The partial file ftp://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/out/a.txt was removed"),
                  std::string::npos)
            << file.ErrorText();
        // Empties the pool before this server goes out of scope, so the next block starts with no
        // clients.
        access.CloseAllFtpClients();
    }
    {
        // A server that refused the upload has no partial file: nothing is deleted.
        ScriptedFtpServer server(CutUploads("553 not allowed\r\n", {}));
        CFTPFile file(access);
        EXPECT_FALSE(file.CopyFile(dir / "a.txt", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/out/a.txt|ed|pw|"));
        EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
        // No received command may start with DELE.
        for (const std::string& command : server.ReceivedCommands()) EXPECT_NE(command.rfind("DELE", 0), 0u);
        access.CloseAllFtpClients();
    }
}

// The server took the upload but will not list the name back (a Windows-1252
// name a UTF-8 server cannot decode): its reply follows the failure.
TEST(FtpFileUpload, ADestinationTheServerWillNotListShowsItsReply) {
    // Each attempt succeeds with 226, but the LIST that checks the destination size is answered
    // 501. After two attempts the file is deleted.
    std::vector<Step> steps = ScriptedFtpServer::LoginSteps();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) steps.push_back(Step::Expect("NOOP", "200 ok\r\n"));
        steps.push_back(Step::Expect("TYPE I", "200 ok\r\n"));
        steps.push_back(Step::Expect("PASV"));
        steps.push_back(Step::PasvReply());
        steps.push_back(Step::Expect("STOR", "150 Ok to send data\r\n"));
        steps.push_back(Step::DataReceive());
        steps.push_back(Step::Send("226 Transfer complete\r\n"));
        steps.push_back(Step::Expect("NOOP", "200 ok\r\n"));
        steps.push_back(Step::Expect("TYPE I", "200 ok\r\n"));
        steps.push_back(Step::Expect("PASV"));
        steps.push_back(Step::PasvReply());
        steps.push_back(Step::Expect("LIST", "501 Can't decode command.\r\n"));
    }
    steps.push_back(Step::Expect("NOOP", "200 ok\r\n"));
    steps.push_back(Step::Expect("DELE", "250 gone\r\n"));
    ScriptedFtpServer server(steps);
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "news");
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    CFTPFile file(access);
    EXPECT_FALSE(file.CopyFile(dir / "a.txt", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/out/|ed|pw|caf\xE9.txt"));
    EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    // The error gives the size -1 and then the server's refusal of the listing.
    EXPECT_NE(file.ErrorText().find("Failed to get dest size. The returned size is: -1\nListing refused: 501 Can't decode command."),
              std::string::npos)
        << file.ErrorText();
}

TEST(FtpFileOpen, FailedListingNeverBecomesAnEmptyUpload) {
    // Three TYPE/PASV exchanges all end in 425, so no listing of the existing file can be made.
    ScriptedFtpServer server(
        [] {
            std::vector<Step> steps = ScriptedFtpServer::LoginSteps();
            for (int i = 0; i < 3; ++i) {
                steps.push_back(Step::Expect("TYPE I", "200 ok\r\n"));
                steps.push_back(Step::Expect("PASV", "425 cannot open data connection\r\n"));
            }
            return steps;
        }());
    test::RecordingReporter reporter;
    FileAccess access(reporter, platform::DefaultClock(), FastSettings());
    CFTPFile file(access);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/list.htm|ed|pw|";
    // Opening for read-write without truncation must first fetch the existing file. Since the
    // listing fails, Open fails and Close must not upload an empty file.
    EXPECT_FALSE(file.Open(url, platform::File::modeReadWrite | platform::File::modeCreate | platform::File::modeNoTruncate));
    file.Close();
    // No received command may start with STOR.
    for (const std::string& command : server.ReceivedCommands()) EXPECT_EQ(command.rfind("STOR", 0), std::string::npos);
}

}  // namespace
}  // namespace pv
