// The FTP test servers themselves, driven with plain sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/FtpServers.h"
#include "support/RecordingReporter.h"
#include "transport/FtpClient.h"
#include "transport/FtpListing.h"

namespace pv::test {
namespace {

using namespace std::chrono_literals;
using Step = ScriptedFtpServer::Step;

// Used both for control connections and for the data port a PASV reply names; every caller treats
// a negative result as no connection.
int Connect(int port) { return pv::test::ConnectLoopback(port); }

// Reads what arrives within the limit, or the first bytes that arrive when
// firstOnly; stops at end of stream (eof tells).
std::string ReadFor(int fd, std::chrono::milliseconds limit, bool* eof = nullptr, bool firstOnly = false) {
    std::string text;
    // The deadline is fixed once, so repeated polls share one time budget instead of each getting
    // the full limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A timeout or poll error ends the loop without touching eof, so an open but quiet socket
        // yields what arrived so far. For example, with a 500 ms limit and a server that sends
        // "partial" and then stalls, the first poll returns, recv takes 7 bytes, the next poll
        // times out, and the result is "partial" with eof still false.
        if (left <= 0ms || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // recv returns 0 when the peer has closed and a negative value on error; both are reported
        // as end of stream.
        if (n <= 0) {
            if (eof) *eof = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        // firstOnly lets Reply take one chunk and check it for a complete reply, instead of
        // waiting out the whole limit.
        if (firstOnly) break;
    }
    return text;
}

// A bare control connection: whole replies (multi-line aware), commands.
class Control {
public:
    // If the connection fails, m_fd stays negative; Connected reports that and the destructor then
    // skips close.
    explicit Control(int port) : m_fd(Connect(port)) {}
    ~Control() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Connected() const { return m_fd >= 0; }

    // Returns the next reply without its final CRLF and keeps any bytes after it in m_buffer for
    // the next call. For single-line replies, stop is the first CRLF.
    std::string Reply() {
        for (;;) {
            const auto first = m_buffer.find("\r\n");
            if (first != std::string::npos) {
                size_t stop = first;
                // The first >= 4 check ensures index 3 exists. For "211-Features\r\n PASV\r\n211
                // End\r\n" the search finds "\r\n211 ", and the reply runs to the CRLF that ends
                // "211 End".
                if (first >= 4 && m_buffer[3] == '-') {  // multi-line: up to "ddd " at a line start
                    const auto last = m_buffer.find("\r\n" + m_buffer.substr(0, 3) + " ");
                    // last + 2 skips the CRLF that begins the closing line, so find returns the
                    // CRLF that ends it. If the closing line has not arrived yet, stop is npos and
                    // more bytes are read.
                    stop = last == std::string::npos ? std::string::npos : m_buffer.find("\r\n", last + 2);
                }
                if (stop != std::string::npos) {
                    const std::string reply = m_buffer.substr(0, stop);
                    // Erasing stop + 2 characters also drops the terminating CRLF, so the buffer
                    // starts at the next reply.
                    m_buffer.erase(0, stop + 2);
                    return reply;
                }
            }
            bool eof = false;
            const std::string more = ReadFor(m_fd, 10s, &eof, true);
            // These markers let tests compare strings instead of hanging. Partial bytes already
            // buffered stay in m_buffer.
            if (more.empty()) return eof ? "<closed>" : "<no reply>";
            m_buffer += more;
        }
    }
    // A failed send shows up only through the marker that Reply then returns.
    std::string Command(const std::string& line) {
        const std::string bytes = line + "\r\n";
        ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return Reply();
    }
    void Login(const std::string& user, const std::string& password) {
        // A fatal assertion inside a void member returns only from Login, so the calling test
        // keeps running after a failed logon; the failure is still recorded.
        ASSERT_TRUE(Command("USER " + user).starts_with("331"));
        ASSERT_TRUE(Command("PASS " + password).starts_with("230"));
    }
    // PASV and a connection to the port it names; -1 when that fails.
    int Passive() {
        // Example: "227 Entering Passive Mode (127,0,0,1,117,48)" gives port 117*256+48 = 30000.
        const std::string reply = Command("PASV");
        unsigned h1, h2, h3, h4, p1, p2;
        const auto open = reply.find('(');
        // sscanf starts at the '(' so the text before it is skipped; the four host fields are
        // parsed but unused, and the connection always goes to loopback.
        if (!reply.starts_with("227") || open == std::string::npos ||
            std::sscanf(reply.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
            return -1;
        return Connect(static_cast<int>(p1 * 256 + p2));
    }
    // LIST through a passive connection; the listing text.
    std::string List(const std::string& argument = {}) {
        // The data connection is opened before LIST is sent, which is why a 125 reply is possible.
        const int data = Passive();
        if (data < 0) return "<no data connection>";
        const std::string start = Command(argument.empty() ? "LIST" : "LIST " + argument);
        // 150, or 125 when the data connection was open already.
        const bool started = start.starts_with("1");
        // Reads until the server closes the data connection or 10 s pass. A refused LIST comes
        // back in angle brackets, so a search for a file name in it fails.
        std::string listing = started ? ReadFor(data, 10s) : "<" + start + ">";
        ::close(data);
        // The closing reply is read only when the transfer started; if it is not 226, a marker is
        // appended to the listing.
        if (started && !Reply().starts_with("226")) listing += "<no 226>";
        return listing;
    }
    // STOR through a passive connection; the final reply.
    std::string Store(const std::string& name, const std::string& bytes) {
        const int data = Passive();
        if (data < 0) return "<no data connection>";
        const std::string start = Command("STOR " + name);
        // A refused STOR is returned as is, and the data connection is closed unused.
        if (!start.starts_with("1")) {
            ::close(data);
            return start;
        }
        ::send(data, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close(data);
        return Reply();
    }

private:
    int m_fd;
    std::string m_buffer;
};

TEST(FtpServers, PyFtpServerServesItsRootToEditorAndStops) {
    PyFtpServer server;
    WriteWholeFile((server.Root() / "take1.wav").string(), "RIFF");
    {
        // The wrong-password session lives in its own block, so its connection is closed before
        // the real session starts.
        Control wrong(server.Port());
        ASSERT_TRUE(wrong.Reply().starts_with("220"));
        ASSERT_TRUE(wrong.Command("USER editor").starts_with("331"));
        EXPECT_TRUE(wrong.Command("PASS guess").starts_with("530"));
    }
    Control control(server.Port());
    ASSERT_TRUE(control.Reply().starts_with("220"));
    control.Login(server.User(), server.Password());
    EXPECT_TRUE(control.Command("TYPE I").starts_with("200"));
    const std::string listing = control.List();
    EXPECT_NE(listing.find("take1.wav"), std::string::npos) << listing << server.Log();
    const std::string stored = control.Store("news.txt", "headline\r\n");
    EXPECT_TRUE(stored.starts_with("226")) << stored << server.Log();
    EXPECT_EQ(ReadWholeFile((server.Root() / "news.txt").string()), "headline\r\n");
    EXPECT_TRUE(control.Command("QUIT").starts_with("221"));

    // The port is kept before Stop; a fresh Control that cannot connect shows the listener is
    // gone.
    const int port = server.Port();
    server.Stop();
    EXPECT_FALSE(Control(port).Connected());
}

TEST(FtpServers, VsftpdLogsInItsAccountChrootedWritesAndExpandsListWildcards) {
    VsftpdServer server;
    WriteWholeFile((server.Root() / "take1.wav").string(), "RIFF");
    WriteWholeFile((server.Root() / "story.txt").string(), "text");
    // Called after the files are written and before any logon.
    server.HandRootToUser();
    {
        Control wrong(server.Port());
        ASSERT_TRUE(wrong.Reply().starts_with("220"));
        ASSERT_TRUE(wrong.Command("USER " + server.User()).starts_with("331"));
        EXPECT_TRUE(wrong.Command("PASS guess").starts_with("530"));
    }
    Control control(server.Port());
    ASSERT_TRUE(control.Reply().starts_with("220"));
    control.Login(server.User(), server.Password());
    EXPECT_TRUE(control.Command("TYPE I").starts_with("200"));
    // A PWD of "/" shows the logon lands at the root of the chroot.
    EXPECT_NE(control.Command("PWD").find("\"/\""), std::string::npos);
    const std::string all = control.List();
    EXPECT_NE(all.find("take1.wav"), std::string::npos) << all;
    // The server expands the wildcard: story.txt must be listed and take1.wav must not.
    const std::string texts = control.List("*.txt");
    EXPECT_NE(texts.find("story.txt"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("take1.wav"), std::string::npos) << texts;
    EXPECT_TRUE(control.Store("news.txt", "headline\r\n").starts_with("226")) << server.Log();
    EXPECT_EQ(ReadWholeFile((server.Root() / "news.txt").string()), "headline\r\n");
    EXPECT_TRUE(control.Command("DELE take1.wav").starts_with("250"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() / "take1.wav"));
    EXPECT_TRUE(control.Command("QUIT").starts_with("221"));
}

TEST(FtpServers, ScriptedServerPlaysItsScriptAndRecordsCommandsAndUploads) {
    std::vector<Step> steps{Step::SendSplit({"22", "0 Ready\r\n"}, 50),
                            Step::Expect("USER ", "331 Password required.\r\n"),
                            Step::Expect("PASS ", "230 Logged in.\r\n"),
                            Step::Expect("PASV"),
                            Step::PasvReply(),
                            Step::Expect("RETR ", "150 Here it comes.\r\n"),
                            Step::DataSend(std::string("\x00\xff\r\n", 4), Step::Then::Close, 3),
                            Step::Send("226 Done.\r\n"),
                            Step::Expect("PASV"),
                            Step::PasvReply(),
                            Step::Expect("STOR ", "150 Go ahead.\r\n"),
                            Step::DataReceive(),
                            Step::Send("226 Stored.\r\n"),
                            Step::Expect("QUIT", "221 Bye.\r\n"),
                            Step::Close()};
    ScriptedFtpServer server(steps);
    Control control(server.Port());
    EXPECT_EQ(control.Reply(), "220 Ready");
    control.Login("editor", "s3cret");

    int data = control.Passive();
    ASSERT_GE(data, 0);
    EXPECT_TRUE(control.Command("RETR a.wav").starts_with("150"));
    // Then::Close closes the data connection after the last chunk, so ReadFor returns at end of
    // stream instead of waiting 5 s.
    EXPECT_EQ(ReadFor(data, 5s), std::string("\x00\xff\r\n\x00\xff\r\n\x00\xff\r\n", 12));
    ::close(data);
    EXPECT_EQ(control.Reply(), "226 Done.");

    // The 0x80 byte checks that the upload passes through unchanged; ReceivedData(0) is the first
    // upload the script took.
    EXPECT_TRUE(control.Store("b.wav", std::string("up\x80load", 7)).starts_with("226"));
    EXPECT_EQ(control.Command("QUIT"), "221 Bye.");
    // After QUIT, the script's Close step ends the control connection, which Reply reports as
    // "<closed>".
    EXPECT_EQ(control.Reply(), "<closed>");
    // WaitDone is true once the script has played through; otherwise Error and Log explain why.
    ASSERT_TRUE(server.WaitDone(10s)) << server.Error() << server.Log();
    EXPECT_EQ(server.ReceivedCommands(),
              (std::vector<std::string>{"USER editor", "PASS s3cret", "PASV", "RETR a.wav", "PASV", "STOR b.wav",
                                        "QUIT"}));
    EXPECT_EQ(server.ReceivedData(0), std::string("up\x80load", 7));
}

TEST(FtpServers, ScriptedServerStallsADataConnectionAndReportsAWrongCommand) {
    {
        ScriptedFtpServer server({Step::Send("220 Ready\r\n"), Step::Expect("PASV"), Step::PasvReply(),
                                  Step::Expect("RETR ", "150 Here it comes.\r\n"),
                                  Step::DataSend("partial", Step::Then::Stall), Step::Expect("ABOR", "226 Aborted.\r\n"),
                                  Step::Close()});
        Control control(server.Port());
        EXPECT_EQ(control.Reply(), "220 Ready");
        const int data = control.Passive();
        ASSERT_GE(data, 0);
        EXPECT_TRUE(control.Command("RETR a.wav").starts_with("150"));
        bool eof = false;
        // Then::Stall keeps the data connection open with nothing more to send, so the read times
        // out after 500 ms with eof false.
        EXPECT_EQ(ReadFor(data, 500ms, &eof), "partial");
        EXPECT_FALSE(eof);
        EXPECT_EQ(control.Command("ABOR"), "226 Aborted.");
        EXPECT_EQ(control.Reply(), "<closed>");
        ::close(data);
        EXPECT_TRUE(server.WaitDone(5s)) << server.Error();
    }
    // The script expects CWD but gets LIST. The server closes the connection, WaitDone fails,
    // Error names CWD, and LIST is still recorded.
    ScriptedFtpServer server({Step::Send("220 Ready\r\n"), Step::Expect("CWD ", "250 OK.\r\n")});
    Control control(server.Port());
    EXPECT_EQ(control.Reply(), "220 Ready");
    EXPECT_EQ(control.Command("LIST"), "<closed>");
    EXPECT_FALSE(server.WaitDone(5s));
    EXPECT_NE(server.Error().find("CWD"), std::string::npos) << server.Error();
    EXPECT_EQ(server.ReceivedCommands(), std::vector<std::string>{"LIST"});
}

// Two servers at once (as under ctest -j) each serve their own root only.
TEST(PureFtpdServers, TwoAtOnceServeEachTheirOwnRoot) {
    test::PureFtpdServer first, second;
    // Distinct ports show the two servers do not collide when run at the same time.
    ASSERT_NE(first.Port(), second.Port());
    test::WriteWholeFile((first.Root() / "first.txt").string(), "1");
    test::WriteWholeFile((second.Root() / "second.txt").string(), "2");
    test::RecordingReporter reporter;
    FtpClientSettings settings;
    settings.timeout = 10s;
    for (const auto& [server, name] : {std::pair<test::PureFtpdServer*, const char*>{&first, "first.txt"},
                                       std::pair<test::PureFtpdServer*, const char*>{&second, "second.txt"}}) {
        server->HandRootToUser();
        FtpListingTable listings;
        CFtpClient client(reporter, settings, listings);
        // On failure, the client's last server message and the server log are shown.
        ASSERT_TRUE(client.LogOnToServer(server->Host(), server->Port(), server->User(), server->Password()))
            << client.m_strRetMsg << server->Log();
        std::vector<std::string> names;
        // FindFirst opens a slot (negative on failure, with its status). FindNextEntry advances
        // it, FindEntry reads the current entry, and FindClose releases the slot.
        const FtpFind found = client.FindFirst("/");
        const int slot = found.slot;
        ASSERT_GE(slot, 0) << found.status.message();
        while (client.FindNextEntry(slot)) names.push_back(client.FindEntry(slot)->name);
        client.FindClose(slot);
        // Exactly one name per server shows each one lists only its own root.
        EXPECT_EQ(names, std::vector<std::string>{name});
    }
}

}  // namespace
}  // namespace pv::test
