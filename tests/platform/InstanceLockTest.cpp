#include <gtest/gtest.h>

#include "platform/InstanceLock.h"
#include "support/TempDir.h"

namespace pv::platform {
namespace {

// A second start finds the lock held; a folder that cannot hold the lock
// file is a different failure, which says where it looked.
TEST(InstanceLock, TellsAHeldLockFromOneThatCannotBeMade) {
    test::TempDir dir;
    InstanceLock first(dir.Path().string());
    EXPECT_TRUE(first.Acquire().ok());
    InstanceLock second(dir.Path().string());
    EXPECT_EQ(second.Acquire().code(), Status::Code::busy);

    InstanceLock nowhere(dir / "missing");
    const Status made = nowhere.Acquire();
    EXPECT_EQ(made.code(), Status::Code::ioError);
    EXPECT_EQ(made.message().rfind("cannot open lock file " + (dir / "missing") + "/pressvane-", 0), 0u) << made.message();
}

}  // namespace
}  // namespace pv::platform
