#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace pv::platform {
namespace {

// Host paths only: no drive map, no name index.
const HostFiles kFiles;

// The status's message into error; whether it is ok.
bool Passed(const Status& status, std::string& error) {
    error = status.message();
    return status.ok();
}

TEST(File, CreateNewRefusesAnExistingFile) {
    test::TempDir dir;
    File first;
    ASSERT_TRUE(platform::HostFiles().Open(first, dir / "a.txt", File::modeWrite | File::modeCreateNew).ok());
    ASSERT_TRUE(first.Write("x\r\n").ok());
    ASSERT_TRUE(first.Close().ok());
    File second;
    std::string error;
    EXPECT_FALSE(Passed(platform::HostFiles().Open(second, dir / "a.txt", File::modeWrite | File::modeCreateNew), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::ReadWholeFile(dir / "a.txt"), "x\r\n");
}

// A file another holder has open for itself is busy, not missing or broken.
TEST(File, AFileHeldExclusivelyIsBusy) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "held.txt", "x");
    File first, second;
    const unsigned mode = File::modeReadWrite | File::shareExclusive;
    ASSERT_TRUE(kFiles.Open(first, dir / "held.txt", mode).ok());
    const Status status = kFiles.Open(second, dir / "held.txt", mode);
    EXPECT_EQ(status.code(), Status::Code::busy);
    EXPECT_EQ(status.message().rfind("file is in use ", 0), 0u) << status.message();
    EXPECT_FALSE(second.IsOpen());
}

// Files the operator put in place (settings, templates, the master database)
// may be links and are read through them; a file that arrived in an input
// folder is asked for without links, and a named pipe is never waited on.
TEST(File, ReadsThroughALinkUnlessAskedNotToAndNeverWaitsOnAPipe) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "installed.mdb", "master");
    std::filesystem::create_symlink(dir / "installed.mdb", dir / "link.mdb");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        unsigned mode;
        bool opens;
    };
    const Case cases[] = {
        {"link.mdb", File::modeRead, true},
        {"link.mdb", File::modeRead | File::modeNoFollow, false},
        {"installed.mdb", File::modeRead | File::modeNoFollow, true},
        {"pipe", File::modeRead, false},
        {"pipe", File::modeRead | File::modeNoFollow, false},
    };
    for (const Case& c : cases) {
        File file;
        std::string error;
        EXPECT_EQ(Passed(platform::HostFiles().Open(file, dir / c.name, c.mode), error), c.opens) << c.name << " " << c.mode << ": " << error;
    }
    const std::string source = dir / "link.mdb";
    EXPECT_TRUE(kFiles.CopyFileIntoPlace(source, dir / "copy.mdb", dir / "copy.tmp", false).ok());
    EXPECT_EQ(test::ReadWholeFile(dir / "copy.mdb"), "master");
    PlacedCopy fromInput;
    fromInput.refuseLinkedSource = true;
    std::string error;
    EXPECT_FALSE(Passed(kFiles.CopyFileIntoPlace(source, dir / "input-copy.mdb", dir / "input.tmp", false, fromInput), error));
    EXPECT_NE(error.find("it is a symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "input-copy.mdb"));
    EXPECT_FALSE(kFiles.CopyFileIntoPlace(dir / "pipe", dir / "piped.bin", dir / "piped.tmp", false).ok());
}

}  // namespace
}  // namespace pv::platform
