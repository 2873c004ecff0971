/*
 * Checks that CFilename splits a path into drive, directory, title and extension, and that these
 * parts joined again give the path back. It then checks Exists and CheckExists against a real
 * temporary file and folder.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "transport/Filename.h"

namespace pv {
namespace {

TEST(Filename, SplitsIntoDriveDirectoryTitleAndExtension) {
    const struct {
        const char* path;
        const char* drive;
        const char* dir;
        const char* title;
        const char* ext;
    } cases[] = {
        {"", "", "", "", ""},
        {"C:\\News\\story.txt", "C:", "\\News\\", "story", ".txt"},
        {"C:", "C:", "", "", ""},
        {"C:file.htm", "C:", "", "file", ".htm"},
        {"C:\\News\\", "C:", "\\News\\", "", ""},
        {"ftp://host/dir/a.b.htm", "", "ftp://host/dir/", "a.b", ".htm"},
        {"\\\\server\\share\\x.wav", "", "\\\\server\\share\\", "x", ".wav"},
        {"mixed/sep\\name", "", "mixed/sep\\", "name", ""},
        {"dir.d/name", "", "dir.d/", "name", ""},
        {"name.", "", "", "name", "."},
        {".profile", "", "", "", ".profile"},
        {"plain", "", "", "plain", ""},
    };
    // "C:" is taken as a drive but the "ftp:" of a URL is not. Either slash ends the directory.
    // The extension starts at the last dot of the name, so "a.b.htm" has title "a.b". A dot in a
    // folder name is no extension, and ".profile" is all extension.
    for (const auto& c : cases) {
        const CFilename name(c.path);
        EXPECT_EQ(name.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(name.GetDir(), c.dir) << c.path;
        EXPECT_EQ(name.GetTitle(), c.title) << c.path;
        EXPECT_EQ(name.GetExt(), c.ext) << c.path;
        EXPECT_EQ(name.GetFileName(), std::string(c.title) + c.ext) << c.path;
        EXPECT_EQ(name.GetPath(), std::string(c.drive) + c.dir) << c.path;
        EXPECT_EQ(name.GetFullPath(), c.path);
    }
}

TEST(Filename, KeepsLongPartsWhole) {
    // A 300-character folder and a 400-character title must come back uncut.
    const std::string title(400, 't');
    const std::string dir = "\\" + std::string(300, 'd') + "\\";
    const CFilename name("C:" + dir + title + ".txt");
    EXPECT_EQ(name.GetDir(), dir);
    EXPECT_EQ(name.GetTitle(), title);
}

TEST(Filename, ExistsForFilesAndFoldersWithOrWithoutTrailingSeparator) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "x");
    const std::string folder = dir.Path().string();
    EXPECT_TRUE(CFilename(dir / "a.txt").Exists(platform::HostFiles()));
    // A folder counts as existing with or without a trailing "/" or "\". A missing file is absent,
    // and so is an empty name.
    EXPECT_TRUE(CFilename(folder).Exists(platform::HostFiles()));
    EXPECT_TRUE(CFilename(folder + "/").Exists(platform::HostFiles()));
    EXPECT_TRUE(CFilename(folder + "\\").Exists(platform::HostFiles()));
    EXPECT_FALSE(CFilename(dir / "b.txt").Exists(platform::HostFiles()));
    EXPECT_EQ(CFilename(dir / "b.txt").CheckExists(platform::HostFiles()), platform::Existence::absent);
    EXPECT_FALSE(CFilename("").Exists(platform::HostFiles()));
}

}  // namespace
}  // namespace pv
