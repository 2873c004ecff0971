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

TEST(File, CreateNewRefusesAnExistingFile) {
    test::TempDir dir;
    File first;
    ASSERT_TRUE(platform::HostFiles().Open(first, dir / "a.txt", File::modeWrite | File::modeCreateNew));
    ASSERT_TRUE(first.Write("x\r\n"));
    ASSERT_TRUE(first.Close());
    File second;
    std::string error;
    EXPECT_FALSE(platform::HostFiles().Open(second, dir / "a.txt", File::modeWrite | File::modeCreateNew, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::ReadWholeFile(dir / "a.txt"), "x\r\n");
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
        EXPECT_EQ(platform::HostFiles().Open(file, dir / c.name, c.mode, &error), c.opens) << c.name << " " << c.mode << ": " << error;
    }
    const std::string source = dir / "link.mdb";
    EXPECT_TRUE(kFiles.CopyFileIntoPlace(source, dir / "copy.mdb", dir / "copy.tmp", false));
    EXPECT_EQ(test::ReadWholeFile(dir / "copy.mdb"), "master");
    PlacedCopy fromInput;
    fromInput.refuseLinkedSource = true;
    std::string error;
    EXPECT_FALSE(kFiles.CopyFileIntoPlace(source, dir / "input-copy.mdb", dir / "input.tmp", false, &error, fromInput));
    EXPECT_NE(error.find("it is a symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "input-copy.mdb"));
    EXPECT_FALSE(kFiles.CopyFileIntoPlace(dir / "pipe", dir / "piped.bin", dir / "piped.tmp", false));
}

}  // namespace
}  // namespace pv::platform
