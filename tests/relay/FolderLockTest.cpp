#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <thread>

#include "RelayFixture.h"
#include "platform/InFlightRecord.h"
#include "support/FtpServers.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

class Locking : public ::testing::Test, protected test::RelayFixture {
protected:
    // Waits at most a minute, in 5 s steps.
    FolderLock lock{files, reporter, trace, clock, state.exit, {5, 1, 60}};
    void ForeignLock(const std::string& folder, std::time_t age) {
        test::WriteWholeFile(folder + "InUse.dat", std::string("\x01\x02\x03\x04", 4));
        const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(age);
        fs::last_write_time(folder + "InUse.dat", when);
    }
    CFTPFile file{files};
};

TEST_F(Locking, TakesChecksAndReleasesItsOwnLock) {
    const std::string out = Folder("out");
    ASSERT_TRUE(lock.LockDir(file, Location::Parse(out + "story.txt")).ok());
    const std::string content = test::ReadWholeFile(out + "InUse.dat");
    ASSERT_EQ(content.size(), 4u);
    const uint32_t id = static_cast<unsigned char>(content[0]) | static_cast<unsigned char>(content[1]) << 8 |
                        static_cast<unsigned char>(content[2]) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(content[3])) << 24;
    EXPECT_EQ(id, lock.OwnerId());
    EXPECT_TRUE(lock.CheckDirLock(file, Location::Parse(out)).ok());
    lock.UnLockDir(file, Location::Parse(out));
    EXPECT_FALSE(fs::exists(out + "InUse.dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator{}), 0);
}

// A lock whose removal failed because its server went away may still be
// ours: it stays noted, and the next lock of its folder takes it away instead
// of waiting for it.  So does a lock an earlier run left that the start could
// not take away, the server being away then.
TEST_F(Locking, AnOwnLockThatCouldNotBeRemovedIsTakenAwayAtTheNextLockOfItsFolder) {
    test::PyFtpServer::Options options;
    options.root = dir.Path() / "ftproot";
    fs::create_directories(options.root / "drop");
    auto server = std::make_unique<test::PyFtpServer>(options);
    options.port = server->Port();
    platform::InFlightRecord record;
    ASSERT_TRUE(record.Open(platform::HostFiles(), dir / "InFlight.dat").ok());
    FileAccess access{reporter, clock, FastFtp(), nullptr, &record};
    FolderLock ftpLock{access, reporter, trace, clock, state.exit, {5, 1, 60}};
    CFTPFile ftp{access};
    const Location folder = Location::Parse("ftp://127.0.0.1:" + std::to_string(options.port) + "/drop/|" +
                                            server->User() + "|" + server->Password() + "|");
    ASSERT_TRUE(ftpLock.LockDir(ftp, folder).ok());

    server.reset();
    access.CloseAllFtpClients();
    ftpLock.UnLockDir(ftp, folder);
    EXPECT_EQ(test::ReadWholeFile(dir / "InFlight.dat").rfind("lock\t", 0), 0u);

    server = std::make_unique<test::PyFtpServer>(options);
    ASSERT_TRUE(ftpLock.LockDir(ftp, folder).ok()) << test::ReadWholeFile(dir / "InFlight.dat");
    EXPECT_EQ(StatusCount("Waiting for access"), 0);
    ftpLock.UnLockDir(ftp, folder);
    EXPECT_TRUE(fs::is_empty(options.root / "drop"));
    EXPECT_EQ(test::ReadWholeFile(dir / "InFlight.dat"), "");

    test::WriteWholeFile((options.root / "drop/InUse.dat").string(), "\x0d\x0c\x0b\x0a");
    server.reset();
    access.CloseAllFtpClients();
    EXPECT_FALSE(ftpLock.ReleaseLeftover(ftp, folder, 0x0A0B0C0D).ok());
    EXPECT_EQ(test::ReadWholeFile(dir / "InFlight.dat"), "lock\tA0B0C0D\tftp://127.0.0.1:" +
                                                             std::to_string(options.port) + "/drop/\r\n");
    server = std::make_unique<test::PyFtpServer>(options);
    ASSERT_TRUE(ftpLock.LockDir(ftp, folder).ok());
    EXPECT_EQ(StatusCount("Waiting for access"), 0);
    ftpLock.UnLockDir(ftp, folder);
    EXPECT_TRUE(fs::is_empty(options.root / "drop"));
    EXPECT_EQ(test::ReadWholeFile(dir / "InFlight.dat"), "");
}

TEST_F(Locking, ALockThatCannotBeWrittenLeavesNoCandidateBehind) {
    const std::string out = Folder("out");
    // Writes past two bytes fail, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const Status locked = lock.LockDir(file, Location::Parse(out));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(locked.message(), "Can't create lock file in folder " + out + ".");
    EXPECT_NE(locked.detail().find("File too large"), std::string::npos) << locked.detail();
    EXPECT_TRUE(fs::is_empty(out));
}

// What could not be done, then on the next line why, in terms the operator
// can act on: the setting, the system's reason; the folder as written,
// never cut to its parent, never with its password.
TEST_F(Locking, ALockThatCannotBeTakenSaysWhyOnTheNextLine) {
    const std::string gone = Folder("out") + "gone/";
    const struct {
        std::string place;
        std::string message;
        std::string detail;
    } cases[] = {
        {"Q:\\News\\Out\\", "Can't lock dest folder Q:\\News\\Out\\.\nIts lock file could not be checked.",
         "Cannot examine Q:\\News\\Out\\InUse.dat: drive Q: is not in [Host Paths] Drive Map"},
        {gone, "Can't create lock file in folder " + gone + ".", ": No such file or directory"},
        {"ftp://127.0.0.1:1/held|editor|s3cret/",
         "Can't lock dest folder ftp://127.0.0.1:1/held/.\nIts lock file could not be checked.",
         "Improperly formatted path: ftp://127.0.0.1:1/held Should be PATH|ID|PASSWORD|."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const Status locked = lock.LockDir(file, Location::Parse(c.place));
        EXPECT_EQ(locked.message(), c.message);
        EXPECT_TRUE(locked.detail().ends_with(c.detail)) << locked.detail();
    }
}

TEST_F(Locking, FreshForeignLockIsWaitedForUntilTheTimeOut) {
    const std::string out = Folder("out");
    ForeignLock(out, 0);
    const Status locked = lock.LockDir(file, Location::Parse(out));
    EXPECT_EQ(StatusCount("Waiting for access to dest folder"), 13);  // a minute in 5 s steps
    EXPECT_EQ(locked.code(), Status::Code::busy);
    EXPECT_EQ(locked.message(), "Can't lock dest folder " + out + ".\nMax TimeOut was reached.");
    EXPECT_TRUE(fs::exists(out + "InUse.dat"));
}

TEST_F(Locking, StaleLockIsBrokenAndDeleteOneInUseDeletesOnlyTheFirst) {
    const std::string out = Folder("out");
    ForeignLock(out, 61 * 60);
    EXPECT_TRUE(lock.LockDir(file, Location::Parse(out)).ok());
    EXPECT_EQ(StatusCount("Lock file is too old in folder"), 1);
    lock.UnLockDir(file, Location::Parse(out));

    FolderLock deleting{files, reporter, trace, clock, state.exit, {5, 1, 60, true}};
    ForeignLock(out, 0);
    EXPECT_TRUE(deleting.LockDir(file, Location::Parse(out)).ok());
    deleting.UnLockDir(file, Location::Parse(out));
    ForeignLock(out, 0);
    EXPECT_FALSE(deleting.LockDir(file, Location::Parse(out)).ok());
}

TEST_F(Locking, ShortOrForeignLockFileIsNotOursAndIsNeverRemoved) {
    const std::string out = Folder("out");
    test::WriteWholeFile(out + "InUse.dat", "abc");
    EXPECT_EQ(lock.CheckDirLock(file, Location::Parse(out)).message(), "Can't read lock file in folder " + out + ".");
    ForeignLock(out, 0);
    lock.UnLockDir(file, Location::Parse(out));
    EXPECT_TRUE(fs::exists(out + "InUse.dat"));
}

TEST_F(Locking, ExitFlagEndsTheWait) {
    const std::string out = Folder("out");
    ForeignLock(out, 0);
    clock.OnSleep([this](int) { state.exit = true; });
    EXPECT_EQ(lock.LockDir(file, Location::Parse(out)).code(), Status::Code::aborted);
    EXPECT_EQ(StatusCount("Waiting for access to dest folder"), 1);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// Two writers, each with its own file access (as two processes would have),
// take turns on one folder: at no moment do both believe they hold the lock,
// and neither gives up.
TEST(LockRace, TwoWritersNeverHoldTheLockTogether) {
    constexpr int kRounds = 300;
    test::TempDir dir;
    const std::string folder = dir.Folder();
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> taken{0};
    std::atomic<bool> exitFlag{false};
    auto writer = [&](unsigned seed) {
        test::FakeClock clock(std::chrono::system_clock::now());
        test::RecordingReporter reporter;
        TraceLog trace(clock);
        FileAccess files(reporter, clock);
        // Each writer's clock moves a second per wait; on a loaded machine a
        // writer can wait long enough for the other's lock to look an hour
        // old and be broken, which is not what this test is about.
        FolderLock lock(files, reporter, trace, clock, exitFlag, {1, 1000, 1000000});
        clock.OnSleep([](int) { std::this_thread::yield(); });
        std::mt19937 random(seed);
        for (int round = 0; round < kRounds; ++round) {
            CFTPFile file(files);
            if (!lock.LockDir(file, Location::Parse(folder)).ok()) continue;
            if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
            taken.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 100));
            holders.fetch_sub(1);
            lock.UnLockDir(file, Location::Parse(folder));
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(overlaps, 0);
    // Both may check a free folder at once; then one rename wins and the
    // other writer goes back to waiting for the lock, as for any lock it
    // finds taken: every round gets the lock in the end.
    EXPECT_EQ(taken, 2 * kRounds);
}

}  // namespace
}  // namespace pv
