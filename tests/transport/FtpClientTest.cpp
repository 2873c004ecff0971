/*
 * Exercises CFtpClient in two ways: against real FTP servers of three kinds that each test starts,
 * and against a ScriptedFtpServer that plays a fixed list of sends, expects, sleeps and faults.
 * Real-server tests log on, move files through a host-side file store, and list with FindFirst,
 * FindNextEntry, FindEntry and FindClose. They then check the result directly on disk under the
 * server's root. Scripted tests compare the exact commands the server received and the client's
 * status or m_strRetMsg text. Every client shares a caller-owned FtpListingTable that hands out
 * find slots, and each test closes every slot it obtains.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/FtpServers.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "transport/FtpClient.h"
#include "transport/FtpListing.h"
#include "transport/HostFileStore.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A transfer whose local side is a file on the host.
Status MoveFile(CFtpClient& client, const std::string& remote, const std::string& local, bool get) {
    // A fresh host store per call; the local path is parsed without path checks so
    // temporary-directory paths pass as given. With get true the remote file is downloaded to
    // local, with get false local is uploaded, as the round-trip test uses them.
    HostFileStore host;
    return client.MoveFile(remote, host, Location::ParseWithoutPathChecks(local), get);
}
using test::ScriptedFtpServer;
using Step = ScriptedFtpServer::Step;

// Seeded Mersenne Twister, so the same size and seed always give the same bytes; masking with 0xFF
// keeps only the low byte of each draw.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Tracing on by default because several tests read the reporter's trace lines. The 3 s time-out
// bounds the scripted time-out tests, for example the 4500 ms sleep further down.
FtpClientSettings Quick(bool trace = true) {
    FtpClientSettings settings;
    settings.traceClient = trace;
    settings.logLogons = trace;
    settings.timeout = 3s;
    return settings;
}

// On a failed FindFirst this returns a single "<failed: ...>" entry, so EXPECT_EQ prints the
// reason instead of a bare empty list. Names are sorted because servers list in their own order.
std::vector<std::string> ListNames(CFtpClient& client, const std::string& name) {
    std::vector<std::string> names;
    const FtpFind found = client.FindFirst(name);
    const int slot = found.slot;
    if (slot < 0) return {"<failed: " + found.status.message() + ">"};
    while (client.FindNextEntry(slot)) names.push_back(client.FindEntry(slot)->name);
    client.FindClose(slot);
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// Real servers

template <class Server>
class RealServer : public ::testing::Test {
protected:
    void LogOn() {
        // Checked at compile time: only server types that have HandRootToUser get the call, before
        // logging on.
        if constexpr (requires { server.HandRootToUser(); }) server.HandRootToUser();
        ASSERT_TRUE(client.LogOnToServer(server.Host(), server.Port(), server.User(), server.Password()))
            << client.m_strRetMsg << "\n"
            << server.Log();
    }
    // Path on the test machine's disk under the server root, used to check results without going
    // through FTP.
    std::string Remote(const std::string& name) const { return (server.Root() / name).string(); }
    // The same file as the client names it, relative to the FTP root.
    std::string RemoteForClient(const std::string& name) const { return "/" + name; }

    Server server;
    test::TempDir local;
    test::RecordingReporter reporter;
    FtpListingTable listings;
    // Declared after reporter and listings, so both are constructed before the client that is
    // given them.
    CFtpClient client{reporter, [] {
        FtpClientSettings settings = Quick(false);
        settings.timeout = 10s;  // pure-ftpd answers a wrong password after 3 to 6 s
        return settings;
    }(), listings};
};

using ServerTypes = ::testing::Types<test::PyFtpServer, test::VsftpdServer, test::PureFtpdServer>;
// Each TYPED_TEST below runs once for every server type in ServerTypes.
TYPED_TEST_SUITE(RealServer, ServerTypes);

TYPED_TEST(RealServer, FilesRoundTripByteIdentical) {
    this->LogOn();
    // Sizes cover empty, a single byte, 65537 (one byte past 64 KiB) and a multi-megabyte file
    // ending 7 bytes past a MiB boundary.
    const size_t sizes[] = {0, 1, 10000, 65537, 3 * 1024 * 1024 + 7};
    for (size_t size : sizes) {
        const std::string name = "file-" + std::to_string(size) + ".bin";
        // The size doubles as the seed, so each size gets different but reproducible content.
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        test::WriteWholeFile(this->local / name, bytes);
        const Status put = MoveFile(this->client, this->RemoteForClient(name), this->local / name, false);
        ASSERT_TRUE(put.ok()) << put.message() << " / " << this->client.m_strRetMsg;
        // Reads the uploaded file straight from the server's disk, so a download fault cannot hide
        // an upload fault.
        EXPECT_EQ(test::ReadWholeFile(this->Remote(name)), bytes) << size;
        // Downloads to a separate "back-" file so the comparison cannot pass just because the
        // original local file is still there.
        const Status got = MoveFile(this->client, this->RemoteForClient(name), this->local / ("back-" + name), true);
        ASSERT_TRUE(got.ok()) << got.message() << " / " << this->client.m_strRetMsg;
        EXPECT_EQ(test::ReadWholeFile(this->local / ("back-" + name)), bytes) << size;
    }
}

TYPED_TEST(RealServer, ListsFoldersFilesAndWildcards) {
    fs::create_directory(this->server.Root() / "in");
    // Every file holds 5 bytes, which the single-file listing below checks as its size.
    for (const char* name : {"a.dat", "b.dat", "story.txt"}) test::WriteWholeFile(this->Remote(std::string("in/") + name), "12345");
    this->LogOn();
    EXPECT_EQ(ListNames(this->client, this->RemoteForClient("in")),
              (std::vector<std::string>{"a.dat", "b.dat", "story.txt"}));
    // Only the two .dat files match; "*.*" on the next line matches all three because each name
    // has a dot.
    EXPECT_EQ(ListNames(this->client, this->RemoteForClient("in/*.dat")), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(ListNames(this->client, this->RemoteForClient("in/*.*")),
              (std::vector<std::string>{"a.dat", "b.dat", "story.txt"}));

    // Listing one file by its full path must yield exactly one entry, then FindNextEntry returns
    // false.
    const int slot = this->client.FindFirst(this->RemoteForClient("in/story.txt")).slot;
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(this->client.FindNextEntry(slot));
    // pure-ftpd, as ls does, shows a listed file by the path it was asked for.
    const bool showsPath = std::is_same_v<TypeParam, test::PureFtpdServer>;
    EXPECT_EQ(this->client.FindEntry(slot)->name, showsPath ? "/in/story.txt" : "story.txt");
    EXPECT_EQ(this->client.FindEntry(slot)->size, 5);
    EXPECT_FALSE(this->client.FindNextEntry(slot));
    this->client.FindClose(slot);

    // Servers differ on a missing name: either a slot comes back with no entries, or no slot and
    // the result noSuchFile. Both are accepted.
    const FtpFind found = this->client.FindFirst(this->RemoteForClient("in/missing.txt"));
    const int missing = found.slot;
    if (missing >= 0) {
        EXPECT_FALSE(this->client.FindNextEntry(missing));
        this->client.FindClose(missing);
    } else {
        EXPECT_EQ(found.result, FtpListResult::noSuchFile) << found.status.message();
    }
}

TYPED_TEST(RealServer, DeleteRenameAndMakeFolder) {
    test::WriteWholeFile(this->Remote("old.txt"), "x");
    this->LogOn();
    // The second argument is the expected first digit of the reply: RNFR is answered with a 3xx
    // intermediate reply, the other commands with 2xx completion.
    EXPECT_TRUE(this->client.SendCommand("RNFR " + this->RemoteForClient("old.txt"), 3)) << this->client.m_strRetMsg;
    EXPECT_TRUE(this->client.SendCommand("RNTO " + this->RemoteForClient("new.txt"), 2)) << this->client.m_strRetMsg;
    EXPECT_TRUE(fs::exists(this->Remote("new.txt")));
    EXPECT_TRUE(this->client.SendCommand("MKD " + this->RemoteForClient("made"), 2)) << this->client.m_strRetMsg;
    EXPECT_TRUE(fs::is_directory(this->Remote("made")));
    EXPECT_TRUE(this->client.SendCommand("DELE " + this->RemoteForClient("new.txt"), 2)) << this->client.m_strRetMsg;
    EXPECT_FALSE(fs::exists(this->Remote("new.txt")));
    // The file is already gone, so the server's error reply makes SendCommand return false.
    EXPECT_FALSE(this->client.SendCommand("DELE " + this->RemoteForClient("new.txt"), 2));
}

TYPED_TEST(RealServer, WrongPasswordFailsCleanly) {
    // Only "Logon failed" is kept in m_strRetMsg, not the server's own wording.
    EXPECT_FALSE(this->client.LogOnToServer(this->server.Host(), this->server.Port(), this->server.User(), "wrong"));
    EXPECT_EQ(this->client.m_strRetMsg, "Logon failed");
    EXPECT_FALSE(this->client.IsLoggedOn());
}

// The server object is destroyed in the inner block, so its port no longer accepts connections.
// The logon must fail well within 10 s.
TEST(FtpClient, StoppedServerFailsWithinTheTimeOut) {
    test::RecordingReporter reporter;
    int port;
    {
        test::PyFtpServer server;
        port = server.Port();
    }
    FtpListingTable listings;
    CFtpClient client(reporter, Quick(), listings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.LogOnToServer("127.0.0.1", port, "editor", "s3cret"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(client.m_strRetMsg, "Logon failed");
}

// The session's state changes, in the order the trace shows them.
std::vector<std::string> StateChanges(const test::RecordingReporter& reporter) {
    // The text after this marker is the "<old> to <new>" part collected by StateChanges.
    const std::string marker = "CFtpClient::SetState - state change from ";
    std::vector<std::string> changes;
    for (const std::string& line : reporter.TraceLines())
        if (const size_t at = line.find(marker); at != std::string::npos) changes.push_back(line.substr(at + marker.size()));
    return changes;
}

TEST(FtpClient, StateChangesAreTracedByNameThroughALogonATransferAndAQuit) {
    test::PyFtpServer server;
    test::TempDir local;
    test::WriteWholeFile(local / "story.txt", "twelve bytes");
    test::RecordingReporter reporter;
    FtpListingTable listings;
    CFtpClient client(reporter, Quick(), listings, 7);
    ASSERT_TRUE(client.LogOnToServer(server.Host(), server.Port(), server.User(), server.Password()));
    EXPECT_EQ(client.State(), FtpState::loggedOn);
    ASSERT_TRUE(MoveFile(client, "/story.txt", local / "story.txt", false).ok());
    // True after the STOR exchange completed.
    EXPECT_TRUE(client.StoreMayHaveWritten());
    client.Quit();
    // An upload passes through settingType, enteringPassive and storing before returning to
    // loggedOn, and Quit ends in disconnected.
    EXPECT_EQ(StateChanges(reporter),
              (std::vector<std::string>{"disconnected to connecting", "connecting to loggingOn", "loggingOn to loggedOn",
                                        "loggedOn to settingType", "settingType to enteringPassive",
                                        "enteringPassive to storing", "storing to loggedOn", "loggedOn to disconnected"}));
    // Under the client's number, as every trace line of the client.
    const std::vector<std::string> lines = reporter.TraceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7 CFtpClient::SetState - state change from loggedOn to disconnected"),
              lines.end());
}

// ---------------------------------------------------------------------------
// Scripted faults

std::vector<Step> With(std::vector<Step> steps) {
    // Prepends the scripted logon, so the steps passed in begin right after a successful logon.
    std::vector<Step> all = ScriptedFtpServer::LoginSteps();
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

class Scripted : public ::testing::Test {
protected:
    // Uses user "ed" and password "pw", which LoginSteps expects (see the "USER ed", "PASS pw"
    // commands checked below).
    bool LogOn(ScriptedFtpServer& server, const std::string& password = "pw") {
        return client.LogOnToServer(server.Host(), server.Port(), "ed", password);
    }
    test::TempDir local;
    test::RecordingReporter reporter;
    FtpListingTable listings;
    CFtpClient client{reporter, Quick(), listings};
};

// The greeting uses "220-" continuation lines, and later replies arrive in several TCP pieces;
// each must be assembled into one reply.
TEST_F(Scripted, MultiLineGreetingAndSplitRepliesAreOneReplyEach) {
    ScriptedFtpServer server({Step::Send("220-Welcome to the\r\n220-newsroom\r\n220 ready\r\n"),
                              Step::Expect("USER"), Step::SendSplit({"33", "1 password please\r\n"}),
                              Step::Expect("PASS"), Step::SendSplit({"230 logged ", "in\r", "\n"}),
                              Step::Expect("NOOP", "200 ok\r\n")});
    ASSERT_TRUE(LogOn(server)) << client.m_strRetMsg;
    EXPECT_TRUE(client.SendCommand("NOOP", 2));
    // m_strRetMsg holds the final reply line without its CRLF.
    EXPECT_EQ(client.m_strRetMsg, "200 ok");
}

// A 230 answer to USER completes the logon, so no PASS is sent; the server sees only USER and
// QUIT.
TEST_F(Scripted, UserAnsweredWithCompletionEndsTheLogon) {
    ScriptedFtpServer server({Step::Send("220 ready\r\n"), Step::Expect("USER", "230 no password needed\r\n"),
                              Step::Expect("QUIT"), Step::ExpectClose()});
    ASSERT_TRUE(LogOn(server));
    client.Quit();
    EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    EXPECT_EQ(server.ReceivedCommands(), (std::vector<std::string>{"USER ed", "QUIT"}));
}

// An identical second logon reuses the session and sends nothing. A changed password quits and
// logs on again on a new connection (the Accept step).
TEST_F(Scripted, SameLogonTwiceSendsNothingAndAChangedPasswordLogsOnAgain) {
    std::vector<Step> steps = ScriptedFtpServer::LoginSteps();
    steps.push_back(Step::Expect("QUIT"));
    steps.push_back(Step::Accept());
    for (const Step& step : ScriptedFtpServer::LoginSteps()) steps.push_back(step);
    ScriptedFtpServer server(steps);
    ASSERT_TRUE(LogOn(server));
    ASSERT_TRUE(LogOn(server));
    ASSERT_TRUE(LogOn(server, "other")) << client.m_strRetMsg;
    EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    EXPECT_EQ(server.ReceivedCommands(),
              (std::vector<std::string>{"USER ed", "PASS pw", "QUIT", "USER ed", "PASS other"}));
}

// TLS is asked for before anything else; a refusal, or a reply sent in the
// clear after the server's yes (which anyone on the path could have put
// there), ends the logon before the user name or password goes out.
TEST_F(Scripted, TlsLogonSendsNoCredentialsWithoutTls) {
    // Each case pairs the server's answer to AUTH TLS with words the failure status must contain.
    const struct {
        const char* answer;
        const char* why;
    } cases[] = {
        {"500 Command \"AUTH\" not understood.\r\n", "the server refused TLS (\"AUTH TLS\" answered \"500 Command"},
        {"234 go ahead\r\n230 logged in\r\n", "the server sent more than its answer to \"AUTH TLS\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedFtpServer server({Step::Send("220 ready\r\n"), Step::Expect("AUTH TLS", c.answer), Step::ExpectClose()});
        CFtpClient fresh(reporter, Quick(), listings);
        // LogOn takes an options struct and returns a Status rather than a bool.
        const Status status = fresh.LogOn({.host = server.Host(), .port = server.Port(), .user = "ed",
                                           .password = "pw", .tls = true});
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.why), std::string::npos) << status.message();
        EXPECT_NE(status.message().find("no user name or password was sent"), std::string::npos);
        EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
        EXPECT_EQ(server.ReceivedCommands(), std::vector<std::string>{"AUTH TLS"});
    }
}

// Logon type 1 through a firewall: USER fw and PASS to the firewall, then SITE naming the target,
// then the normal USER and PASS.
TEST_F(Scripted, FirewallLogonNamesTheHostWithItsPort) {
    ScriptedFtpServer server({Step::Send("220 proxy\r\n"), Step::Expect("USER fw", "331 ok\r\n"),
                              Step::Expect("PASS", "230 ok\r\n"), Step::Expect("SITE", "331 connected, send USER\r\n"),
                              Step::Expect("USER", "331 ok\r\n"), Step::Expect("PASS", "230 ok\r\n")});
    // Arguments after the password: account (empty), firewall host, firewall user, firewall
    // password, firewall port, logon type.
    ASSERT_TRUE(client.LogOnToServer("news.example", 2121, "ed", "pw", "", "127.0.0.1", "fw", "fwpw",
                                     server.Port(), 1))
        << client.m_strRetMsg;
    // The third command, after the firewall's USER and PASS, must carry the target host and its
    // port.
    EXPECT_EQ(server.ReceivedCommands()[2], "SITE news.example:2121");
}

// ReceivedCommands must equal the listed commands exactly, so rows whose loggedOn is false prove
// the client sent nothing beyond the last listed command. For example, type 7 answered 230 at
// once, or type 0 where ACCT gets 332 a second time.
TEST_F(Scripted, EachLogonTypeWalksItsSequenceByTheServersReplies) {
    // Through a firewall at the scripted server to news.example:2121.
    const struct {
        int type;
        std::vector<std::pair<std::string, std::string>> exchange;  // command sent, reply
        bool loggedOn;
    } cases[] = {
        {2, {{"USER fw", "331"}, {"PASS fwpw", "230"}, {"USER ed@news.example:2121", "331"}, {"PASS pw", "230"}}, true},
        {3, {{"OPEN news.example:2121", "220"}, {"USER ed", "331"}, {"PASS pw", "332"}, {"ACCT acct", "230"}}, true},
        {4, {{"USER fw", "230"}, {"USER ed", "331"}, {"PASS pw", "230"}}, true},
        {5, {{"USER ed@news.example:2121", "230"}}, true},
        {6, {{"USER fw@news.example:2121", "331"}, {"PASS fwpw", "230"}, {"USER ed", "230"}}, true},
        {7, {{"USER ed@news.example:2121 fw", "331"}, {"PASS pw", "230"}}, true},
        {7, {{"USER ed@news.example:2121 fw", "230"}}, false},
        {8, {{"USER ed@fw@news.example:2121", "331"}, {"PASS pw@fwpw", "332"}, {"ACCT acct", "230"}}, true},
        {1, {{"USER fw", "230"}, {"SITE news.example:2121", "230"}}, false},
        {0, {{"USER ed", "331"}, {"PASS pw", "332"}, {"ACCT acct", "332"}}, false},
    };
    for (const auto& c : cases) {
        std::vector<Step> steps{Step::Send("220 ready\r\n")};
        std::vector<std::string> sent;
        for (const auto& [command, reply] : c.exchange) {
            // Each reply code gets " ok\r\n" appended, so "331" is sent as "331 ok".
            steps.push_back(Step::Expect(command, reply + " ok\r\n"));
            sent.push_back(command);
        }
        ScriptedFtpServer server(steps);
        CFtpClient fresh(reporter, Quick(), listings);
        // Type 0 connects straight to the scripted server. Every other type connects to the
        // "firewall" at the scripted server's port and names news.example:2121 as the target.
        const bool direct = c.type == 0;
        EXPECT_EQ(fresh.LogOnToServer(direct ? "127.0.0.1" : "news.example", direct ? server.Port() : 2121, "ed", "pw",
                                      "acct", "127.0.0.1", "fw", "fwpw", server.Port(), c.type),
                  c.loggedOn)
            << c.type;
        EXPECT_EQ(server.ReceivedCommands(), sent) << c.type;
    }
}

// Type 9 is refused before any command is sent; the greeting is never answered.
TEST_F(Scripted, IllegalLogonTypeFailsWithoutTraffic) {
    ScriptedFtpServer server({Step::Send("220 ready\r\n")});
    EXPECT_FALSE(client.LogOnToServer("127.0.0.1", server.Port(), "ed", "pw", "", "", "", "", 21, 9));
    EXPECT_EQ(client.m_strRetMsg, "Logon failed");
    EXPECT_TRUE(server.ReceivedCommands().empty());
}

// The server answers only after 4500 ms, past the 3 s time-out. The client must drop the session,
// so the late "200 late" can never be read as the reply to the second NOOP, which also fails.
TEST_F(Scripted, ReplyTimeOutEndsTheSessionSoALateReplyIsNeverTakenForTheNextOne) {
    ScriptedFtpServer server(With({Step::Expect("NOOP"), Step::Sleep(4500), Step::Send("200 late\r\n")}));
    ASSERT_TRUE(LogOn(server));
    EXPECT_FALSE(client.SendCommand("NOOP", 2));
    EXPECT_FALSE(client.IsLoggedOn());
    EXPECT_FALSE(client.SendCommand("NOOP", 2));
    EXPECT_NE(client.m_strRetMsg, "200 late");
}

// 300000 bytes with no line end; the client must give up with a message about the line length, not
// wait out the server's 8 s sleep.
TEST_F(Scripted, AServerThatNeverEndsALineEndsTheSession) {
    ScriptedFtpServer server({Step::Send("220 " + std::string(300000, 'A')), Step::Sleep(8000)});
    EXPECT_FALSE(LogOn(server));
    EXPECT_FALSE(client.IsLoggedOn());
    EXPECT_NE(reporter.AllText().find("a reply line longer than"), std::string::npos) << reporter.AllText();
}

TEST_F(Scripted, AMultiLineReplyHasOneDeadlineForAllItsLines) {
    // Each line comes well within the time-out, the whole reply does not.
    std::vector<Step> steps;
    for (int line = 0; line < 8; ++line) {
        steps.push_back(Step::Send("220-still here\r\n"));
        steps.push_back(Step::Sleep(700));
    }
    steps.push_back(Step::Send("220 ready\r\n"));
    steps.push_back(Step::Expect("USER", "331 password please\r\n"));
    steps.push_back(Step::Expect("PASS", "230 logged in\r\n"));
    ScriptedFtpServer server(steps);
    EXPECT_FALSE(LogOn(server));
    EXPECT_TRUE(server.ReceivedCommands().empty());
}

TEST_F(Scripted, ANameTheServerCannotListIsFoundInItsFoldersListing) {
    // As servers do that read LIST's argument as ls reads a command line: the
    // name with a blank lists nothing, or the neighbour its first word names.
    const auto list = [](const std::string& argument, const std::string& lines) {
        // Builds one passive-mode LIST exchange whose data connection carries the given listing
        // lines.
        return std::vector<Step>{Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV"), Step::PasvReply(),
                                 Step::Expect("LIST " + argument, "150 Here comes the listing\r\n"),
                                 Step::DataSend(lines), Step::Send("226 Transfer complete\r\n")};
    };
    // Near-miss entries ("a b.txt.bak", "A B.TXT", "a") surround the wanted "a b.txt", which alone
    // is 42 bytes.
    const std::string folder =
        "-rw-r--r--    1 1000       1000             5 Dec 09 10:00 a b.txt.bak\r\n"
        "-rw-r--r--    1 1000       1000            12 Dec 09 10:00 A B.TXT\r\n"
        "-rw-r--r--    1 1000       1000             7 Dec 09 10:00 a\r\n"
        "-rw-r--r--    1 1000       1000            42 Dec 09 10:00 a b.txt\r\n";
    // The direct listing of the name returns either nothing or the neighbour "a". Either way the
    // client must list the folder and pick out the exact name.
    for (const char* firstListing : {"", "-rw-r--r--    1 1000       1000             7 Dec 09 10:00 /out/a\r\n"}) {
        std::vector<Step> steps = list("/out/a b.txt", firstListing);
        for (const Step& step : list("/out", folder)) steps.push_back(step);
        ScriptedFtpServer server(With(steps));
        // A fresh client for each variant, because each script begins with its own logon.
        CFtpClient fresh(reporter, Quick(), listings);
        ASSERT_TRUE(fresh.LogOnToServer(server.Host(), server.Port(), "ed", "pw"));
        const FtpFind found = fresh.FindFirst("/out/a b.txt");
        const int slot = found.slot;
        ASSERT_GE(slot, 0) << found.status.message();
        ASSERT_TRUE(fresh.FindNextEntry(slot)) << firstListing;
        EXPECT_EQ(fresh.FindEntry(slot)->name, "a b.txt");
        EXPECT_EQ(fresh.FindEntry(slot)->size, 42);
        EXPECT_FALSE(fresh.FindNextEntry(slot));
        fresh.FindClose(slot);
        EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    }
}

TEST_F(Scripted, CommandArgumentWithALineBreakIsRefused) {
    ScriptedFtpServer server(With({}));
    ASSERT_TRUE(LogOn(server));
    // A CR LF inside the argument would smuggle a second command, so the whole string is refused.
    EXPECT_FALSE(client.WriteCommandString("DELE a\r\nDELE b"));
    // The explicit length of 8 keeps the embedded NUL in the string.
    EXPECT_FALSE(client.WriteCommandString(std::string("DELE a\0b", 8)));
    // The two commands are the logon's USER and PASS; neither refused string reached the server.
    EXPECT_EQ(server.ReceivedCommands().size(), 2u);
}

TEST_F(Scripted, PasswordsAreMaskedInTheTrace) {
    ScriptedFtpServer server(With({}));
    ASSERT_TRUE(LogOn(server, "topsecret"));
    const std::string trace = reporter.AllText();
    EXPECT_EQ(trace.find("topsecret"), std::string::npos);
    // The trace shows the PASS command with its argument replaced by asterisks.
    EXPECT_NE(trace.find("PASS ****"), std::string::npos);
}

TEST_F(Scripted, PassiveRepliesOutsideTheByteRangeAreRefused) {
    // Rejected forms: a number above 255, only five numbers, and no numbers at all.
    for (const char* reply : {"227 Entering Passive Mode (127,0,0,1,300,1)\r\n", "227 Entering Passive Mode (127,0,0,1,4)\r\n",
                              "227 no numbers at all\r\n"}) {
        ScriptedFtpServer server(With({Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV", reply)}));
        CFtpClient fresh(reporter, Quick(), listings);
        ASSERT_TRUE(fresh.LogOnToServer(server.Host(), server.Port(), "ed", "pw"));
        EXPECT_EQ(MoveFile(fresh, "/x", local / "x", true).message(),
                  "Failure trying to decode IP address and Port number.")
            << reply;
    }
    uint32_t address;
    uint16_t port;
    // The four address numbers form the address with the first as the high byte (10,0,0,7 gives
    // 0x0A000007). The port is 4*256+1 = 1025.
    ASSERT_TRUE(DecodePassiveReply("227 Entering Passive Mode (10,0,0,7,4,1)", address, port));
    EXPECT_EQ(address, 0x0A000007u);
    EXPECT_EQ(port, 1025);
}

// The default opening reply announces 10 bytes, matching "0123456789".
std::vector<Step> RetrieveSteps(Step data, const std::string& opening = "150 Opening (10 bytes)\r\n") {
    return With({Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV"), Step::PasvReply(),
                 Step::Expect("RETR", opening), data, Step::Send("226 Transfer complete\r\n")});
}

// The data connection closes after 4 of 10 announced bytes, is reset, or stalls after 4 bytes. The
// server still sends 226, and the transfer must fail anyway.
TEST_F(Scripted, TransfersThatDidNotEndNormallyFailDespiteA226) {
    const struct {
        const char* what;
        Step data;
        const char* opening;
    } cases[] = {
        {"closed early", Step::DataSendCloseEarly("0123456789", 4), "150 Opening (10 bytes)\r\n"},
        {"reset", Step::DataSend("0123456789", ScriptedFtpServer::Step::Then::Reset), "150 Opening\r\n"},
        {"stalled", Step::DataSend("0123", ScriptedFtpServer::Step::Then::Stall), "150 Opening\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedFtpServer server(RetrieveSteps(c.data, c.opening));
        CFtpClient fresh(reporter, Quick(), listings);
        ASSERT_TRUE(fresh.LogOnToServer(server.Host(), server.Port(), "ed", "pw"));
        const Status moved = MoveFile(fresh, "/story.txt", local / "story.txt", true);
        EXPECT_NE(moved.message().find("Failure during data transfer."), std::string::npos) << c.what;
    }
}

// The data connection delivers all 10 bytes and closes normally, so the local file keeps them.
TEST_F(Scripted, DataSentBeforeTheServerClosesIsKept) {
    ScriptedFtpServer server(RetrieveSteps(Step::DataSend("0123456789")));
    ASSERT_TRUE(LogOn(server));
    const Status moved = MoveFile(client, "ftp://127.0.0.1/story.txt", local / "story.txt", true);
    ASSERT_TRUE(moved.ok()) << moved.message();
    EXPECT_EQ(test::ReadWholeFile(local / "story.txt"), "0123456789");
    EXPECT_EQ(server.ReceivedCommands()[4], "RETR /story.txt");
}

TEST_F(Scripted, FailedListingIsAnErrorAndNotAnEmptyFolder) {
    // A refused PASV means no listing could be made: no slot and the result failed.
    ScriptedFtpServer refused(With({Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV", "425 no\r\n")}));
    ASSERT_TRUE(LogOn(refused));
    const FtpFind refusedFind = client.FindFirst("/in");
    EXPECT_EQ(refusedFind.slot, -1);
    EXPECT_EQ(refusedFind.result, FtpListResult::failed);
    EXPECT_FALSE(refusedFind.status.ok());

    // A 550 reply to LIST means the name does not exist: a slot is returned with no entries,
    // unlike the refused case.
    ScriptedFtpServer missing(With({Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV"), Step::PasvReply(),
                                    Step::Expect("LIST", "550 No such file\r\n")}));
    CFtpClient other(reporter, Quick(), listings);
    ASSERT_TRUE(other.LogOnToServer(missing.Host(), missing.Port(), "ed", "pw"));
    const FtpFind missingFind = other.FindFirst("/in/x.txt");
    const int slot = missingFind.slot;
    EXPECT_EQ(missingFind.result, FtpListResult::noSuchFile);
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(other.FindNextEntry(slot));
    other.FindClose(slot);
}

TEST_F(Scripted, CutListingNeverYieldsABogusLastName) {
    // The second line breaks off mid-time, so it must be dropped rather than parsed into a name.
    const std::string listing =
        "-rw-r--r--   1 news     staff       2048 Mar  3 14:05 story1.txt\r\n"
        "-rw-r--r--   1 news     staff       2048 Mar  3 14:";
    ScriptedFtpServer server(With({Step::Expect("TYPE I", "200 ok\r\n"), Step::Expect("PASV"), Step::PasvReply(),
                                   Step::Expect("LIST", "150 here\r\n"), Step::DataSend(listing),
                                   Step::Send("226 done\r\n")}));
    ASSERT_TRUE(LogOn(server));
    EXPECT_EQ(ListNames(client, "/in"), (std::vector<std::string>{"story1.txt"}));
}

// The table holds slots 0 to 8. OpenCount is one past the highest slot still taken, so releasing 3
// leaves it at 9 while releasing 8 drops it to 8. Releasing every slot, including 3 and 8 again,
// ends at 0.
TEST(FtpListingTable, TenthListingFailsAndTheCountDropsOnlyOverFreeTopSlots) {
    FtpListingTable table;
    ASSERT_EQ(table.OpenCount(), 0);
    std::vector<int> slots;
    for (int i = 0; i < 9; ++i) slots.push_back(table.Take());
    EXPECT_EQ(slots.back(), 8);
    EXPECT_EQ(table.Take(), -1);
    table.Release(3);
    EXPECT_EQ(table.OpenCount(), 9);
    table.Release(8);
    EXPECT_EQ(table.OpenCount(), 8);
    for (int slot : slots) table.Release(slot);
    EXPECT_EQ(table.OpenCount(), 0);
}

}  // namespace
}  // namespace pv
