/*
 * Tests ProfileBatch, which, while it exists for a path, gathers ProfileFile writes to that path
 * in a pending image that reads already see, and puts them on disk only when Commit runs, in one
 * replacement. The tests check several things about a commit. It keeps comments and line ends. It
 * places keys where later reads find them. It creates new files for their owner only. It leaves a
 * path it cannot read untouched. When it fails, it reports an error and drops the pending image.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "config/ProfileFile.h"
#include "support/TempDir.h"

namespace pv {
namespace {

// Gives 0 when stat fails, so an inode of 0 means the path could not be examined.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(ProfileBatch, PendingWritesAreReadBackAndLandInOneReplacement) {
    ProfileFiles files;
    test::TempDir dir;
    const std::string path = dir / "settings.ini";
    test::WriteWholeFile(path, "; keep me\r\n[A]\r\nx=1\r\n");
    const ino_t before = InodeOf(path);
    {
        ProfileBatch batch(files, path);
        ProfileFile file(files, path);
        ASSERT_TRUE(file.WriteString("A", "x", "2").ok());
        ASSERT_TRUE(file.WriteString("B", "y", "3").ok());
        EXPECT_EQ(file.GetString("A", "x", ""), "2");
        // An unchanged inode shows that the file was not replaced by a rename before Commit.
        EXPECT_EQ(InodeOf(path), before);  // nothing on disk yet
        EXPECT_EQ(test::ReadWholeFile(path), "; keep me\r\n[A]\r\nx=1\r\n");
        ASSERT_TRUE(batch.Commit().ok());
    }
    // The key x is replaced in place and the new section B is appended with CRLF line ends, while
    // the leading comment is kept.
    EXPECT_EQ(test::ReadWholeFile(path), "; keep me\r\n[A]\r\nx=2\r\n[B]\r\ny=3\r\n");
}

// Keys written in a batch go in between lines that later reads still find
// where they now are: into the first of two sections of one name, before
// the second; a new section at the end; keys before any section are no keys.
TEST(ProfileBatch, ReadsBetweenInsertionsFindEveryKeyWhereItNowIs) {
    ProfileFiles files;
    test::TempDir dir;
    const std::string path = dir / "settings.ini";
    // The file holds a key before any section, a blank line, and sections A and a that match by
    // name regardless of case, so both are checked by every read below.
    test::WriteWholeFile(path, "loose=0\r\n[A]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n[a]\r\nx=9\r\nz=3\r\n");
    {
        ProfileBatch batch(files, path);
        ProfileFile file(files, path);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(file.WriteString("a", "n" + std::to_string(i), std::to_string(i)).ok());
            ASSERT_TRUE(file.WriteString("B", "m" + std::to_string(i), std::to_string(i)).ok());
            // The lookups use a different letter case from the file, and they must still find x=1
            // in the first A after keys were inserted behind it.
            EXPECT_EQ(file.GetString("A", "X", ""), "1");
            EXPECT_EQ(file.GetString("A", "z", ""), "3");
            EXPECT_EQ(file.GetString("b", "y", ""), "2");
            EXPECT_EQ(file.GetString("A", "n" + std::to_string(i), ""), std::to_string(i));
        }
        ASSERT_TRUE(file.WriteString("C", "w", "4").ok());
        // The first A has no z, so the value found in the later [a] section is the one replaced,
        // giving z=5 there in the result below.
        ASSERT_TRUE(file.WriteString("a", "z", "5").ok());
        EXPECT_EQ(file.GetString("c", "W", ""), "4");
        EXPECT_EQ(file.GetString("A", "loose", "none"), "none");
        ASSERT_TRUE(batch.Commit().ok());
    }
    EXPECT_EQ(test::ReadWholeFile(path),
              "loose=0\r\n[A]\r\nx=1\r\nn0=0\r\nn1=1\r\nn2=2\r\n\r\n[b]\r\ny=2\r\nm0=0\r\nm1=1\r\nm2=2\r\n"
              "[a]\r\nx=9\r\nz=5\r\n[C]\r\nw=4\r\n");
}

TEST(ProfileBatch, NewFileIsPrivateAndAnUnreadableOneStaysUntouched) {
    ProfileFiles files;
    test::TempDir dir;
    const std::string path = dir / "new.ini";
    {
        ProfileBatch batch(files, path);
        // This batch ends without Commit, and the permission check below expects the file to exist
        // with owner-only rights once the batch has gone out of scope.
        ProfileFile(files, path).WriteString("Pressvane", "Password", "secret");
    }
    // A missing file would report unknown permissions, which are not equal to owner read and
    // write, so this also checks that the file exists.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "folder", dir / "link.ini");
    ProfileBatch batch(files, dir / "link.ini");
    // The path is a link to a folder, so the write is refused.
    EXPECT_FALSE(ProfileFile(files, dir / "link.ini").WriteString("A", "b", "c").ok());
    // Commit succeeds because nothing is pending, and it must not replace the link.
    EXPECT_TRUE(batch.Commit().ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
}

TEST(ProfileBatch, FailedCommitIsReportedAndForgetsThePendingImage) {
    ProfileFiles files;
    test::TempDir dir;
    const std::string path = dir / "missing-folder/settings.ini";
    ProfileBatch batch(files, path);
    ProfileFile file(files, path);
    ASSERT_TRUE(file.WriteString("A", "x", "1").ok());
    const Status committed = batch.Commit();
    EXPECT_FALSE(committed.ok());
    EXPECT_FALSE(committed.message().empty());
    // After the failed commit, the pending value is gone and the file was never created, so the
    // read falls back to the default.
    EXPECT_EQ(file.GetString("A", "x", "default"), "default");
}

}  // namespace
}  // namespace pv
