/*
 * Checks ClaimSingleInstance and ClaimTroubleLines. A held instance lock means another instance
 * runs, while a lock that cannot be made is only reported and the working folder's lock is still
 * taken.
 */
#include "app/FrontEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace pv {
namespace {

// The instance lock lives in the runtime folder; the working folder's lock
// in the working folder.
class RuntimeFolder {
public:
    // Points PRESSVANE_RUNTIME_DIR at a folder while this object lives. The destructor unsets the
    // variable; it does not restore an earlier value.
    explicit RuntimeFolder(const std::string& folder) { setenv("PRESSVANE_RUNTIME_DIR", folder.c_str(), 1); }
    ~RuntimeFolder() { unsetenv("PRESSVANE_RUNTIME_DIR"); }
};

TEST(InstanceClaim, AHeldLockIsAnotherInstanceButALockThatCannotBeMadeIsTroubleAndTheServiceRuns) {
    test::TempDir runtime;
    test::TempDir working;
    StartupOptions options;
    options.workingFolder = working.Folder();
    {
        RuntimeFolder folder(runtime.Folder());
        InstanceClaim first = ClaimSingleInstance(options);
        ASSERT_FALSE(first.anotherRuns);
        EXPECT_TRUE(ClaimTroubleLines(options.workingFolder, first).empty());
        first.folderLock.reset();  // leaves only the instance lock held
        EXPECT_TRUE(ClaimSingleInstance(options).anotherRuns);
    }
    // A runtime folder that does not exist makes the instance lock file impossible to open.
    RuntimeFolder missing(runtime / "missing");
    const InstanceClaim claim = ClaimSingleInstance(options);
    EXPECT_FALSE(claim.anotherRuns);
    EXPECT_TRUE(claim.folderLock && claim.folderLock->Held());
    const std::vector<std::string> lines = ClaimTroubleLines(options.workingFolder, claim);
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 checks only that the line starts with this text; the file name after it
    // is not compared.
    EXPECT_EQ(lines[0].rfind("Unable to take the instance lock (cannot open lock file ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace pv
