#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/WorkingFolderLock.h"
#include "support/TempDir.h"

namespace pv::platform {
namespace {

// Host paths only: no drive map, no name index.
const HostFiles kFiles;

// One holder at a time, named in the file for whoever is refused; the lock
// goes with its holder, kill -9 included, although the file stays.
TEST(WorkingFolderLock, OneHolderAtATimeAndADeadHoldersFileIsFree) {
    test::TempDir dir;
    const std::string path = dir.Folder() + ".pvinstance.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        WorkingFolderLock lock;
        const char taken = lock.Acquire(kFiles, path).ok() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &taken, 1);
        for (;;) ::pause();
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(taken, 'y');

    WorkingFolderLock second;
    EXPECT_EQ(second.Acquire(kFiles, path).code(), Status::Code::busy);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(WorkingFolderLock::Holder(kFiles, path).rfind("process " + std::to_string(holder) + " of user ", 0), 0u)
        << WorkingFolderLock::Holder(kFiles, path);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(second.Acquire(kFiles, path).ok());
    EXPECT_TRUE(second.Held());
    EXPECT_EQ(WorkingFolderLock::Holder(kFiles, path).rfind("process " + std::to_string(::getpid()) + " of user ", 0), 0u);
    // Within one process too: every start opens the file afresh.
    {
        WorkingFolderLock third;
        EXPECT_EQ(third.Acquire(kFiles, path).code(), Status::Code::busy);
    }
    EXPECT_TRUE(second.Held());
}

// A clean end leaves the file naming nobody, the same after every run.
TEST(WorkingFolderLock, ACleanEndLeavesTheFileEmpty) {
    test::TempDir dir;
    const std::string path = dir.Folder() + ".pvinstance.lock";
    {
        WorkingFolderLock lock;
        ASSERT_TRUE(lock.Acquire(kFiles, path).ok());
        EXPECT_NE(test::ReadWholeFile(path), "");
    }
    EXPECT_EQ(test::ReadWholeFile(path), "");
    EXPECT_EQ(WorkingFolderLock::Holder(kFiles, path), "");
}

TEST(WorkingFolderLock, AFolderThatCannotHoldTheFileIsSaidSo) {
    test::TempDir dir;
    WorkingFolderLock lock;
    const Status taken = lock.Acquire(kFiles, dir.Folder() + "missing/.pvinstance.lock");
    EXPECT_EQ(taken.code(), Status::Code::ioError);
    EXPECT_EQ(taken.message(), "cannot open " + dir.Folder() + "missing/.pvinstance.lock: No such file or directory");
    EXPECT_EQ(WorkingFolderLock::Holder(kFiles, dir.Folder() + "missing/.pvinstance.lock"), "");
}

}  // namespace
}  // namespace pv::platform
