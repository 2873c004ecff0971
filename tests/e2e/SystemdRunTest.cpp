// GCC 12 sees std::regex's matcher as maybe uninitialized in sanitizer
// builds (a known false warning inside <regex>).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <regex>
#include <vector>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The service manager's notification socket, as systemd would offer it.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() { ::close(m_fd); }
    // The next message, or empty when none came in time.
    std::string Receive(std::chrono::milliseconds limit) const {
        pollfd wait{m_fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1) return {};
        char buffer[512];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    bool bound = false;

private:
    int m_fd;
};

// A loopback port held bound but not listening: a connection to it is
// refused at once, and nothing else can take it while the test runs.
class RefusingPort {
public:
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(m_fd); }
    int port = 0;

private:
    int m_fd;
};

// The journal stream of a unit, as systemd connects it: a file whose device
// and inode $JOURNAL_STREAM names.
struct JournalFile {
    explicit JournalFile(std::string file) : path(std::move(file)) {
        test::WriteWholeFile(path, "");
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            variable = "JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // The entry holding the text (without its line end), or empty.
    std::string EntryWith(const std::string& text) const {
        std::istringstream lines(test::ReadWholeFile(path));
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos) return line;
        return {};
    }
    std::string path;
    std::string variable;
};

// Settings for three routes: one to an FTP output that refuses connections,
// one to the same output with its folder locked first, and one whose input
// has a malformed credential part (a fatal error in every pass).
void WriteFailingRoutes(const test::TempDir& work, int refusingPort, int delaySeconds) {
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(refusingPort) + "/drop/|editor|s3cret|";
    fs::create_directories(work.Path() / "Pressvane");
    fs::create_directories(work.Path() / "in");
    fs::create_directories(work.Path() / "in2");
    test::WriteWholeFile(work / "in/news.txt", "news\n");
    test::WriteWholeFile(work / "in2/sport.txt", "sport\n");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nDelay=" + std::to_string(delaySeconds) +
                             "\r\n[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n[MoveFiles]\r\nIn0=" +
                             work.Folder() + "in/\r\nOut0=" + ftp +
                             "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nLockOutputFolders0=No\r\nIn1=" +
                             work.Folder() + "in2/\r\nOut1=" + ftp +
                             "\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\nLockOutputFolders1=Yes\r\n"
                             "In2=ftp://example.invalid/in|user\r\nOut2=" + work.Folder() + "out/\r\n");
}

// Under systemd the journal files each status text as one entry with a
// priority that means something: a failed delivery (or a lock that could not
// be taken, tried again next pass) is a warning, a fatal error an error,
// the rest info; a text of several lines is one entry, and none is empty.
TEST(SystemdRun, TheJournalGetsOneEntryPerStatusTextWithItsPriority) {
    test::TempDir work;
    test::TempDir scratch;
    RefusingPort refusing;
    ASSERT_NE(refusing.port, 0);
    WriteFailingRoutes(work, refusing.port, 1);
    JournalFile journal(scratch / "journal.txt");
    ASSERT_FALSE(journal.variable.empty());

    test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"}, journal.path,
                             {journal.variable});
    ASSERT_EQ(child.Wait(60s), 0) << test::ReadWholeFile(journal.path);

    const std::string all = test::ReadWholeFile(journal.path);
    const std::string transfer = journal.EntryWith("Unable to transfer file news.txt.");
    EXPECT_TRUE(transfer.starts_with("<4>")) << all;
    EXPECT_NE(transfer.find(". | Source File: " + work.Folder() + "in/news.txt | Destination File: ftp://127.0.0.1:"),
              std::string::npos)
        << all;
    EXPECT_TRUE(journal.EntryWith("Can't lock dest folder ftp://127.0.0.1:").starts_with("<4>")) << all;
    const std::string fatal = journal.EntryWith("Improperly formatted path: ftp://example.invalid/in Should be");
    EXPECT_TRUE(fatal.starts_with("<3>")) << all;
    EXPECT_NE(fatal.find("  FATAL ERROR!!! | Improperly formatted path: "), std::string::npos) << all;
    EXPECT_TRUE(journal.EntryWith("Checking.").starts_with("<6>")) << all;
    EXPECT_NE(all.find("<6>Working folder: " + work.Folder() + "\n"), std::string::npos) << all;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("<3>") || line.starts_with("<4>") || line.starts_with("<6>")) << line;
        EXPECT_NE(line.find_first_not_of(' ', 3), std::string::npos) << "an empty entry: " << line;
    }
}

// Run as systemd runs the unit: it reports ready, its status line follows
// the pass (checking, relaying, the last failure, idle until the next pass),
// pausing and unpausing by SIGUSR1 show there and in the journal, and
// SIGTERM ends it cleanly with "stopping" said first.
TEST(SystemdRun, TheManagerFollowsThePassPauseAndStop) {
    test::TempDir work;
    test::TempDir scratch;
    RefusingPort refusing;
    ASSERT_NE(refusing.port, 0);
    WriteFailingRoutes(work, refusing.port, 600);
    NotifySocket manager(scratch / "notify");
    ASSERT_TRUE(manager.bound);
    JournalFile journal(scratch / "journal.txt");

    test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "/M"}, journal.path,
                             {"NOTIFY_SOCKET=" + (scratch / "notify"), journal.variable});
    std::vector<std::string> messages;
    // Collects messages until one starts with `start`; false when none came.
    const auto receiveUntil = [&](const std::string& start) {
        for (std::string message = manager.Receive(30s); !message.empty(); message = manager.Receive(30s)) {
            messages.push_back(message);
            if (message.starts_with(start)) return true;
        }
        return false;
    };
    const std::string refused = "ftp://127.0.0.1:" + std::to_string(refusing.port) + "/drop/";
    ASSERT_TRUE(receiveUntil("STATUS=idle, next pass ")) << testing::PrintToString(messages);
    const auto sent = [&](const std::string& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.starts_with(start); });
    };
    EXPECT_TRUE(sent("STATUS=checking")) << testing::PrintToString(messages);
    EXPECT_TRUE(sent("STATUS=relaying news.txt to " + refused + "news.txt; last failure ")) << messages.back();
    EXPECT_TRUE(sent("STATUS=relaying sport.txt; last failure ")) << messages.back();
    const std::regex idle("STATUS=idle, next pass \\d\\d:\\d\\d:\\d\\d; last failure \\d\\d:\\d\\d:\\d\\d: "
                          "Improperly formatted path: ftp://example.invalid/in Should be.*");
    EXPECT_TRUE(std::regex_match(messages.back(), idle)) << messages.back();
    for (const std::string& message : messages) EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;

    child.Signal(SIGUSR1);
    ASSERT_TRUE(receiveUntil("STATUS=paused; last failure ")) << testing::PrintToString(messages);
    child.Signal(SIGUSR1);
    ASSERT_TRUE(receiveUntil("STATUS=idle, next pass ")) << testing::PrintToString(messages);
    child.Signal(SIGTERM);
    ASSERT_TRUE(receiveUntil("STOPPING=1")) << testing::PrintToString(messages);
    EXPECT_TRUE(receiveUntil("STATUS=stopping; last failure ")) << testing::PrintToString(messages);
    EXPECT_EQ(child.Wait(30s), 0);
    EXPECT_TRUE(sent("READY=1\n"));

    EXPECT_TRUE(journal.EntryWith("Paused.").starts_with("<6>"));
    EXPECT_TRUE(journal.EntryWith("Unpaused.").starts_with("<6>"));
    EXPECT_TRUE(journal.EntryWith("Stop requested: ").starts_with("<6>")) << test::ReadWholeFile(journal.path);
}

}  // namespace
}  // namespace pv
