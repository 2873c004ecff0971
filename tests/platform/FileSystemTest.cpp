/*
 * Checks HostFiles, the host-path file layer, across listing a folder, modified times, plain
 * copies, copies placed through a temporary name, and moves by rename. Each test builds its files
 * in a fresh TempDir and checks the results with std::filesystem and stat rather than through the
 * layer itself. Failures come back as a Status whose code tells an unusable path, a missing file
 * and a disk failure apart. Copy and move tests also check that a failure leaves no partial target
 * and no changed existing file, and that names differing only in case stay separate files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/HostPath.h"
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

// Keeps only the names, in listing order, so whole listings can be compared with one EXPECT_EQ.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

std::vector<std::string> List(const std::string& folder, const std::string& pattern) {
    std::vector<DirEntry> entries;
    std::string error;
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros return void and cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(Passed(kFiles.ListFolder(folder, pattern, entries), error)) << error;
    return Names(entries);
}

TEST(ListFolder, SortsByNameWithoutCaseAndFiltersByPattern) {
    test::TempDir dir;
    for (const char* name : {"b.wav", "A.WAV", "a.wav", "c.txt", "README", ".hidden"})
        test::WriteWholeFile(dir / name, "12345");
    std::filesystem::create_directory(dir / "Sub.wav");
    using Names = std::vector<std::string>;
    // Names sort without regard to case, so "A.WAV" and "a.wav" come before "b.wav" and "c.txt"
    // before "README". "*.*" also takes ".hidden", README (which has no dot) and the folder
    // "Sub.wav".
    EXPECT_EQ(List(dir.Folder(), "*.*"), (Names{".hidden", "A.WAV", "a.wav", "b.wav", "c.txt", "README", "Sub.wav"}));
    // The folder is given as Path().string() here and as Folder() elsewhere, so both spellings
    // must list the same folder.
    EXPECT_EQ(List(dir.Path().string(), "*.wav"), (Names{"A.WAV", "a.wav", "b.wav", "Sub.wav"}));
    // "*." matches only names without a dot, which here leaves just README.
    EXPECT_EQ(List(dir.Folder(), "*."), (Names{"README"}));
    // An empty pattern lists the same entries as "*".
    EXPECT_EQ(List(dir.Folder(), ""), List(dir.Folder(), "*"));
    EXPECT_EQ(List(dir.Folder(), "*.mp3"), Names{});
}

TEST(ListFolder, DescribesEachEntry) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", std::string(1000, 'x'));
    std::filesystem::create_directory(dir / "folder");
    ASSERT_TRUE(kFiles.SetModifiedTime(dir / "a.txt", 1700000000).ok());
    // The link points at a file that does not exist. It is still listed, as a non-folder of size
    // 0, and the listing does not fail.
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(kFiles.ListFolder(dir.Folder(), "*", entries).ok());
    // Three entries, in case-blind name order: the file, the dangling link and the folder.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[0].size, 1000);
    EXPECT_EQ(entries[0].modified, 1700000000);
    EXPECT_EQ(entries[1].name, "dangling");
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_EQ(entries[1].size, 0);
    EXPECT_EQ(entries[2].name, "folder");
    EXPECT_TRUE(entries[2].isDirectory);
}

TEST(ListFolder, AMissingFolderIsAnErrorNotAnEmptyListing) {
    test::TempDir dir;
    // The list starts with a stale entry to show ListFolder empties its output when it fails. The
    // second call shows that an empty existing folder succeeds with an empty list.
    std::vector<DirEntry> entries{DirEntry{"stale", false, 1, 1}};
    std::string error;
    EXPECT_FALSE(Passed(kFiles.ListFolder(dir / "missing", "*.*", entries), error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Passed(kFiles.ListFolder(dir.Folder(), "*.*", entries), error));
    EXPECT_TRUE(entries.empty());
}

TEST(ListFolder, FindsAFolderWrittenInAnotherCase) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "News/In");
    test::WriteWholeFile(dir / "News/In/x.wav", "");
    // The folder is named in another case, with backslash separators and a trailing one, and the
    // pattern is in upper case. News/In and its x.wav are still found.
    EXPECT_EQ(List(dir / "NEWS\\in\\", "*.WAV"), std::vector<std::string>{"x.wav"});
}

TEST(ModifiedTime, RoundTripsAndReportsFailure) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "x");
    // The times are 0, one within the signed 32-bit range and one beyond it; each must read back
    // unchanged.
    for (std::time_t when : {std::time_t{0}, std::time_t{946684800}, std::time_t{4102444800}}) {
        ASSERT_TRUE(kFiles.SetModifiedTime(dir / "a.txt", when).ok());
        EXPECT_EQ(kFiles.ModifiedTime(dir / "a.txt"), when);
    }
    std::string error;
    EXPECT_FALSE(Passed(kFiles.SetModifiedTime(dir / "missing.txt", 0), error));
    EXPECT_FALSE(error.empty());
    // ModifiedTime reports a missing file as -1, not through a Status.
    EXPECT_EQ(kFiles.ModifiedTime(dir / "missing.txt"), -1);
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // Each byte differs from its neighbours, so a dropped, repeated or shifted block changes the
    // comparison. For example, byte 7 is (7·131 + 7/7) & 0xFF = 918 & 0xFF = 150.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

TEST(CopyFileContents, CopiesEveryByte) {
    test::TempDir dir;
    // The sizes cover an empty file, a single byte, exactly 65536, one byte past it, and a large
    // size that is not a multiple of it.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{1000003}}) {
        const std::string bytes = Pattern(size);
        test::WriteWholeFile(dir / "from.bin", bytes);
        std::string error;
        ASSERT_TRUE(Passed(kFiles.CopyFileContents(dir / "from.bin", dir / "to.bin", false), error)) << error;
        EXPECT_EQ(test::ReadWholeFile(dir / "to.bin"), bytes) << size;
    }
}

TEST(CopyFileContents, FailIfExistsLeavesTheTargetAlone) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "from.txt", "new");
    test::WriteWholeFile(dir / "to.txt", "old");
    std::string error;
    // The last argument true makes an existing target a failure, and the target keeps its old
    // bytes.
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "from.txt", dir / "to.txt", true), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::ReadWholeFile(dir / "to.txt"), "old");
    EXPECT_TRUE(Passed(kFiles.CopyFileContents(dir / "from.txt", dir / "to.txt", false), error)) << error;
    EXPECT_EQ(test::ReadWholeFile(dir / "to.txt"), "new");
}

// What a caller can tell apart: a path that could never be used, a file that
// is not there, and a failure of the disk; a file already gone is removed.
TEST(HostFiles, TellsWhyAnOperationFailed) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "a");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_TRUE(kFiles.RemoveFile(dir / "a.txt").ok());
    struct Case {
        const char* what;
        Status status;
        Status::Code expected;
    };
    // The array's initializers run in order, so "removed twice" runs after the removal above, on a
    // file already gone.
    const Case cases[] = {
        {"removed twice", kFiles.RemoveFile(dir / "a.txt"), Status::Code::ok},
        {"remove on an unmapped drive", kFiles.RemoveFile("N:\\In\\a.txt"), Status::Code::invalidArgument},
        {"rename onto an unmapped drive", kFiles.RenameReplace(dir / "x", "N:\\x"), Status::Code::invalidArgument},
        {"time of a missing file", kFiles.SetModifiedTime(dir / "a.txt", 0), Status::Code::notFound},
        {"rename of a missing file", kFiles.RenameNoReplace(dir / "a.txt", dir / "b.txt"), Status::Code::notFound},
        {"copy of a missing file", kFiles.CopyFileContents(dir / "a.txt", dir / "b.txt", false), Status::Code::notFound},
        {"copy of a folder", kFiles.CopyFileContents(dir / "folder", dir / "b.txt", false), Status::Code::ioError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.code(), c.expected) << c.what << ": " << c.status.message();
        // An ok status carries no message, and every failure carries one.
        EXPECT_EQ(c.status.message().empty(), c.expected == Status::Code::ok) << c.what;
    }
}

TEST(CopyFileContents, RefusesWhatWouldLoseData) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "a.txt", "keep me");
    std::filesystem::create_directory(dir / "folder");
    std::string error;
    // Copying a file onto itself must fail without emptying it.
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "a.txt", dir / "a.txt", false), error));  // the same file
    EXPECT_EQ(test::ReadWholeFile(dir / "a.txt"), "keep me");
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "missing.txt", dir / "b.txt", false), error));
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "folder", dir / "c.txt", false), error));
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "a.txt", dir / "no/such/d.txt", false), error));
    // None of the failed copies leaves a target file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
}

// A name that differs only in case from an existing file is another file:
// copying, moving or renaming onto it leaves the existing one alone.
TEST(CopyFileContents, ANameDifferingOnlyInCaseIsAnotherFile) {
    test::TempDir dir;
    // Confirms that the original News.txt still holds "first" and that the name just made holds
    // "second".
    const auto twinMade = [&](const std::string& made) {
        EXPECT_EQ(test::ReadWholeFile(dir / "News.txt"), "first") << made;
        EXPECT_EQ(test::ReadWholeFile(dir / made), "second") << made;
    };
    test::WriteWholeFile(dir / "News.txt", "first");
    test::WriteWholeFile(dir / "in", "second");
    ASSERT_TRUE(kFiles.CopyFileContents(dir / "in", dir / "news.txt", false).ok());
    twinMade("news.txt");
    ASSERT_TRUE(kFiles.CopyFileIntoPlace(dir / "in", dir / "NEWS.txt", dir / ".part", false).ok());
    twinMade("NEWS.txt");
    ASSERT_TRUE(kFiles.RenameReplace(dir / "NEWS.txt", dir / "NEWS.TXT").ok());
    twinMade("NEWS.TXT");
    // MoveByRename returns a bool, not a Status. With replace set, it still leaves News.txt alone,
    // because news.TXT is another name.
    ASSERT_TRUE(kFiles.MoveByRename(dir / "in", dir / "news.TXT", true));
    twinMade("news.TXT");
}

TEST(CopyFileContents, RemovesATargetItCouldNotFinish) {
    // /dev/full takes the open and fails every write, like a full disk.
    struct stat st {};
    // The test needs /dev/full and is skipped on hosts without it.
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    test::TempDir dir;
    test::WriteWholeFile(dir / "from.txt", "bytes");
    // The target is a link to /dev/full, so the copy opens through the link and its writes fail.
    std::filesystem::create_symlink("/dev/full", dir / "to.txt");
    std::string error;
    EXPECT_FALSE(Passed(kFiles.CopyFileContents(dir / "from.txt", dir / "to.txt", false), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // The failed copy removed the link it wrote through. The next check shows it did not remove
    // the device the link pointed to.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "to.txt"));
    EXPECT_EQ(::stat("/dev/full", &st), 0);
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    // Returns 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CopyFileIntoPlace, TheTargetAppearsWholeUnderItsNameOrNotAtAll) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "source", std::string(300000, 'n'));
    test::WriteWholeFile(dir / "target", "old");
    std::string error;
    // Replacing: the temporary name is gone, the target holds the new bytes.
    ASSERT_TRUE(Passed(kFiles.CopyFileIntoPlace(dir / "source", dir / "target", dir / ".part1", false), error)) << error;
    EXPECT_EQ(test::ReadWholeFile(dir / "target"), std::string(300000, 'n'));
    EXPECT_FALSE(std::filesystem::exists(dir / ".part1"));
    // Never replacing: an existing target is left alone, nothing stays behind.
    test::WriteWholeFile(dir / "kept", "keep");
    // With fail-if-exists, an existing target is a failure, and the temporary name is cleaned up
    // as well.
    EXPECT_FALSE(Passed(kFiles.CopyFileIntoPlace(dir / "source", dir / "kept", dir / ".part2", true), error));
    EXPECT_EQ(test::ReadWholeFile(dir / "kept"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / ".part2"));
    ASSERT_TRUE(Passed(kFiles.CopyFileIntoPlace(dir / "source", dir / "new", dir / ".part3", true), error)) << error;
    EXPECT_EQ(std::filesystem::file_size(dir / "new"), 300000u);
    // A failed copy leaves neither name.
    EXPECT_FALSE(Passed(kFiles.CopyFileIntoPlace(dir / "missing", dir / "none", dir / ".part4", false), error));
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".part4"));
    // Copying a file into place over itself fails and leaves it at full size.
    EXPECT_FALSE(Passed(kFiles.CopyFileIntoPlace(dir / "new", dir / "new", dir / ".part5", false), error));
    EXPECT_EQ(std::filesystem::file_size(dir / "new"), 300000u);
}

// The copy's modified time is the source's, a given one, or the time it was
// made; its size is told.
TEST(CopyFileIntoPlace, SetsTheModifiedTimeAskedForAndTellsTheSize) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "source", std::string(70000, 's'));
    ASSERT_TRUE(kFiles.SetModifiedTime(dir / "source", 946684800).ok());
    struct Case {
        bool keepSourceTime;
        std::time_t modified;
        std::time_t expected;  // -1: not the source's
    };
    // Three rows: keep the source's time, set a given time, or neither. With neither, the copy's
    // time is only checked to differ from the source's.
    const Case cases[] = {{true, -1, 946684800}, {false, 1700000000, 1700000000}, {false, -1, -1}};
    int n = 0;
    for (const Case& c : cases) {
        // n++ runs while the row's names are built, so the value streamed on failure is one more
        // than the row's index.
        const std::string target = dir / ("target" + std::to_string(n));
        const std::string temporary = dir / (".part" + std::to_string(n++));
        int64_t size = -1;
        PlacedCopy placed;
        placed.keepSourceTime = c.keepSourceTime;
        placed.modified = c.modified;
        // The size is written back through this pointer; it starts at -1 so a copy that never set
        // it would fail the check.
        placed.size = &size;
        std::string error;
        ASSERT_TRUE(Passed(kFiles.CopyFileIntoPlace(dir / "source", target, temporary, true, placed), error)) << error;
        EXPECT_EQ(size, 70000);
        if (c.expected >= 0) EXPECT_EQ(kFiles.ModifiedTime(target), c.expected) << n;
        else EXPECT_NE(kFiles.ModifiedTime(target), 946684800) << n;
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}

TEST(MoveByRename, WithoutReplaceNeverTakesAnExistingName) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "from", "new");
    test::WriteWholeFile(dir / "to", "old");
    // Without replace, an existing target makes the move return false and keeps its contents.
    EXPECT_FALSE(kFiles.MoveByRename(dir / "from", dir / "to", false));
    EXPECT_EQ(test::ReadWholeFile(dir / "to"), "old");
    EXPECT_TRUE(kFiles.MoveByRename(dir / "from", dir / "free", false));
    EXPECT_EQ(test::ReadWholeFile(dir / "free"), "new");
}

TEST(MoveByRename, MovesWhereARenameLeavesWhatACopyWould) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "in.bin", "news");
    test::WriteWholeFile(dir / "out.bin", "old");
    ASSERT_EQ(::chmod((dir / "in.bin").c_str(), 0600), 0);
    ASSERT_TRUE(kFiles.SetModifiedTime(dir / "in.bin", 946684800).ok());
    // The inode is read before the move, so the comparison after it shows the target is the same
    // file renamed, not a copy.
    const ino_t inode = Inode(dir / "in.bin");
    int64_t moved = -1;
    // The last argument receives the bytes moved: 4, for "news".
    EXPECT_TRUE(kFiles.MoveByRename(dir / "in.bin", dir / "out.bin", true, &moved));
    EXPECT_EQ(moved, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "in.bin"));
    EXPECT_EQ(test::ReadWholeFile(dir / "out.bin"), "news");  // replaced
    EXPECT_EQ(Inode(dir / "out.bin"), inode);
    // A move by rename keeps the source's modified time, as a placed copy that keeps the source
    // time would.
    EXPECT_EQ(kFiles.ModifiedTime(dir / "out.bin"), 946684800);
    // The permissions a copy would have got, not the source's.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.bin").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 022 and at once put back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The source was 0600, so a result of 0644 less the umask shows the move gave the file the
    // mode a new file gets, not the source's.
    EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST(MoveByRename, LeavesEverythingAloneWhereOnlyACopyWillDo) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "linked.bin", "two names");
    std::filesystem::create_hard_link(dir / "linked.bin", dir / "other-name.bin");
    test::WriteWholeFile(dir / "target.bin", "kept");
    std::filesystem::create_symlink(dir / "target.bin", dir / "link.bin");
    test::WriteWholeFile(dir / "plain.bin", "plain");
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::string from, to;
    };
    const Case cases[] = {
        {dir / "linked.bin", dir / "out.bin"},    // another name would keep sharing the file
        {dir / "plain.bin", dir / "plain.bin"},   // the file itself
        {dir / "plain.bin", dir / "link.bin"},    // a copy writes through the link
        {dir / "folder", dir / "moved-folder"},   // folders are not relayed files
        {dir / "missing.bin", dir / "x.bin"},
        {dir / "plain.bin", dir / "no/such/folder/x.bin"},  // the copy will say why
    };
    // Each row must return false and change nothing; the checks below confirm the files, the link
    // and the folder are unchanged.
    for (const auto& c : cases) EXPECT_FALSE(kFiles.MoveByRename(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(test::ReadWholeFile(dir / "linked.bin"), "two names");
    EXPECT_EQ(test::ReadWholeFile(dir / "plain.bin"), "plain");
    EXPECT_EQ(test::ReadWholeFile(dir / "target.bin"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(MoveByRename, LeavesAFileOfAnotherUserToACopy) {
    // Giving a file to another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    test::TempDir dir;
    test::WriteWholeFile(dir / "theirs.bin", "uploaded");
    ASSERT_EQ(::chown((dir / "theirs.bin").c_str(), 65534, 65534), 0);
    // A file owned by another user is not moved; it stays where it is for a copy to handle.
    EXPECT_FALSE(kFiles.MoveByRename(dir / "theirs.bin", dir / "out.bin"));
    EXPECT_TRUE(std::filesystem::exists(dir / "theirs.bin"));
}

}  // namespace
}  // namespace pv::platform
