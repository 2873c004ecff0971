/*
 * Runs one set of contract tests against both file stores, the in-memory one and the host's real
 * files. Each test starts from the same small tree: in/ holding a.txt, b.txt, c.dat and an empty
 * folder sub. That tree is built under a root that differs per store. Two further tests follow.
 * One checks that CFTPFile, given a memory store through FileAccess, finds, renames, removes and
 * makes folders there. The other checks which status code the host store reports for each kind of
 * failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "transport/FtpFile.h"
#include "transport/HostFileStore.h"
#include "transport/MemoryFileStore.h"

namespace pv {
namespace {

using Code = Status::Code;

// One contract, two stores: what the host's files do, the memory store does.
enum class StoreKind { memory, host };

// The fixture takes the store kind as its parameter. SetUp chooses the store and the root, then
// Populate builds the tree, so every test begins with the same files.
class StoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (GetParam() == StoreKind::memory) {
            store = std::make_unique<MemoryFileStore>();
            // A new memory store is made for every test, so a fixed root is enough. The host store
            // works under the test's own temporary folder, which dir removes afterwards.
            root = "/data/";
        } else {
            store = std::make_unique<HostFileStore>();
            root = dir.Folder();
        }
        Populate();
    }

    void Populate() {
        // MakeFolder on in/sub also makes in/, which the writes below need: OpenForWrite fails
        // where no folder exists, as the Describes test checks.
        ASSERT_TRUE(store->MakeFolder(At("in/sub")).ok());
        Write("in/a.txt", "1");
        Write("in/b.txt", "22");
        Write("in/c.dat", "333");
    }

    // Joins by plain concatenation, so root must end in a separator. The Rename test changes root
    // between cases, and every call made after that goes through the new root.
    Location At(const std::string& relative) const { return Location::ParseWithoutPathChecks(root + relative); }

    // An ASSERT inside a helper only returns from the helper, but gtest still marks the test as
    // failed.
    void Write(const std::string& relative, const std::string& bytes) {
        std::unique_ptr<WritableFile> file;
        ASSERT_TRUE(store->OpenForWrite(At(relative), file).ok());
        ASSERT_TRUE(file->Append(bytes.data(), static_cast<int64_t>(bytes.size())).ok());
        ASSERT_TRUE(file->Close().ok());
    }

    // What the file holds, or "(none)" when it cannot be opened.
    std::string Read(const std::string& relative) {
        std::unique_ptr<ReadableFile> file;
        if (!store->OpenForRead(At(relative), false, file).ok()) return "(none)";
        // One read of at most 64 bytes is enough for the contents used here, which are at most 3
        // bytes. The string is then cut to the count actually read.
        std::string bytes(64, '\0');
        int64_t read = 0;
        EXPECT_TRUE(file->Read(bytes.data(), 64, read).ok());
        bytes.resize(static_cast<size_t>(read));
        return bytes;
    }

    test::TempDir dir;
    std::unique_ptr<FileStore> store;
    std::string root;
};

TEST_P(StoreContract, RenameReplacesOnlyWhenAsked) {
    struct Case {
        const char* to;
        bool replace;
        bool ok;
        const char* source;  // what is left at in/a.txt
        const char* target;  // and at the target
    };
    // Renaming onto an existing file without replace fails and leaves both files as they were.
    // With replace, the target takes a's "1". A missing destination folder fails even with
    // replace, and a.txt stays in place.
    const Case cases[] = {
        {"in/b.txt", false, false, "1", "22"},
        {"in/b.txt", true, true, "(none)", "1"},
        {"in/new.txt", false, true, "(none)", "1"},
        {"in/sub/a.txt", false, true, "(none)", "1"},
        {"missing/a.txt", true, false, "1", "(none)"},
    };
    const std::string base = root;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + (c.replace ? " replace" : ""));
        // &c - cases is the row's index, so case 2 works under base + "2/". Populate then builds a
        // fresh tree there, and no rename can see an earlier case's result.
        root = base + std::to_string(&c - cases) + "/";  // a folder of its own for each case
        Populate();
        const Status renamed = store->Rename(At("in/a.txt"), At(c.to), c.replace);
        EXPECT_EQ(renamed.ok(), c.ok) << renamed.message();
        if (!c.ok) {
            // A failed rename must carry a reason.
            EXPECT_FALSE(renamed.message().empty());
        }
        EXPECT_EQ(Read("in/a.txt"), c.source);
        // Read returns "(none)" for a file that is missing, which is how a moved source or an
        // absent target is checked.
        EXPECT_EQ(Read(c.to), c.target);
    }
}

// Removing succeeds whether the file exists or not, including a second removal of the same file.
// Other files stay untouched.
TEST_P(StoreContract, RemoveLeavesTheFileGoneWhetherOrNotItWasThere) {
    EXPECT_TRUE(store->Remove(At("in/a.txt")).ok());
    EXPECT_TRUE(store->Remove(At("in/a.txt")).ok());
    EXPECT_TRUE(store->Remove(At("in/never.txt")).ok());
    FileEntry entry;
    EXPECT_EQ(store->Describe(At("in/a.txt"), entry).code(), Code::notFound);
    EXPECT_EQ(Read("in/b.txt"), "22");
}

TEST_P(StoreContract, ListMatchesTheWildcardPatternInNameOrder) {
    struct Case {
        const char* pattern;
        Code code;
        std::vector<std::string> names;
    };
    // Names come back sorted. "?.DAT" matching c.dat shows that matching ignores case. A plain
    // name lists that one file. A pattern matching nothing is ok with no entries, but a missing
    // named file or a missing folder gives notFound.
    const Case cases[] = {
        {"in/*.txt", Code::ok, {"a.txt", "b.txt"}},
        {"in/*", Code::ok, {"a.txt", "b.txt", "c.dat", "sub"}},
        {"in/?.DAT", Code::ok, {"c.dat"}},
        {"in/*.wav", Code::ok, {}},
        {"in/c.dat", Code::ok, {"c.dat"}},
        {"in/none.dat", Code::notFound, {}},
        {"missing/*.txt", Code::notFound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<FileEntry> entries;
        EXPECT_EQ(store->List(At(c.pattern), entries).code(), c.code);
        std::vector<std::string> names;
        for (const FileEntry& entry : entries) names.push_back(entry.name);
        EXPECT_EQ(names, c.names);
    }
    // In name order, index 2 is c.dat, holding 3 bytes, and index 3 is the folder sub.
    std::vector<FileEntry> entries;
    ASSERT_TRUE(store->List(At("in/*"), entries).ok());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].size, 3);
    EXPECT_FALSE(entries[2].isDirectory);
    EXPECT_TRUE(entries[3].isDirectory);
}

TEST_P(StoreContract, DescribesFilesAndFoldersAndMakesFoldersWithTheirParents) {
    FileEntry entry;
    ASSERT_TRUE(store->Describe(At("in/b.txt"), entry).ok());
    EXPECT_EQ(entry.size, 2);
    EXPECT_FALSE(entry.isDirectory);
    // The time set must be read back unchanged by Describe.
    ASSERT_TRUE(store->SetModifiedTime(At("in/b.txt"), 1'000'000'000).ok());
    ASSERT_TRUE(store->Describe(At("in/b.txt"), entry).ok());
    EXPECT_EQ(entry.modified, 1'000'000'000);

    // MakeFolder makes every missing parent. DescribeFolder accepts a trailing separator and
    // reports notFound for a path that names a file.
    EXPECT_EQ(store->DescribeFolder(At("x/y/z")).code(), Code::notFound);
    ASSERT_TRUE(store->MakeFolder(At("x/y/z")).ok());
    EXPECT_TRUE(store->DescribeFolder(At("x/y")).ok());
    EXPECT_TRUE(store->DescribeFolder(At("x/y/z/")).ok());
    EXPECT_EQ(store->DescribeFolder(At("in/a.txt")).code(), Code::notFound);
    // A file cannot be opened where no folder is.
    std::unique_ptr<WritableFile> file;
    EXPECT_FALSE(store->OpenForWrite(At("nowhere/f.txt"), file).ok());
}

// The name generator gives each instance a readable suffix, Memory or Host, in the test names.
INSTANTIATE_TEST_SUITE_P(BothStores, StoreContract, ::testing::Values(StoreKind::memory, StoreKind::host),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                             return info.param == StoreKind::memory ? "Memory" : "Host";
                         });

// CFTPFile's operations on paths that are not on FTP servers go to the store
// the file access was given: here one in memory, so nothing touches a disk.
TEST(FileObjectOnAStore, FindsRenamesRemovesAndMakesFoldersInTheStore) {
    MemoryFileStore memory;
    test::RecordingReporter reporter;
    // Only the memory store is given to FileAccess. The other arguments are left empty or null for
    // this test.
    FileAccess access(reporter, platform::DefaultClock(), {}, nullptr, nullptr, {}, &memory);
    CFTPFile file(access);
    // mkdir returns 0 on success. The folder given with a trailing separator is then found by
    // FolderExists without one.
    EXPECT_EQ(file.mkdir("/news/today/"), 0);
    EXPECT_EQ(file.FolderExists("/news/today"), platform::Existence::present);
    EXPECT_EQ(file.FolderExists("/news/later"), platform::Existence::absent);
    for (const char* name : {"b.txt", "a.txt", "c.wav"}) {
        std::unique_ptr<WritableFile> written;
        // Files are written straight into the memory store. Each holds the first five bytes of its
        // own name, so a.txt holds "a.txt". That is what b.txt must hold after the replacing
        // rename below.
        ASSERT_TRUE(memory.OpenForWrite(Location::Parse(std::string("/news/today/") + name), written).ok());
        ASSERT_TRUE(written->Append(name, 5).ok());
        ASSERT_TRUE(written->Close().ok());
    }

    std::vector<std::string> found;
    std::string name;
    const int handle = file.FindFirst("/news/today/*.txt", name);
    // FindFirst returns a handle and puts the first match in name. Each FindNext gives the next
    // match, and an empty name ends the loop. The matches arrive sorted although they were written
    // b, a, c.
    for (; !name.empty(); name = file.FindNext(handle)) found.push_back(name);
    file.FindClose(handle);
    EXPECT_EQ(found, (std::vector<std::string>{"a.txt", "b.txt"}));
    // c.wav holds 5 bytes, so Exist with 5 is true and with 6 is false: the second argument is
    // checked against the size.
    EXPECT_TRUE(file.Exist("/news/today/c.wav", 5));
    EXPECT_FALSE(file.Exist("/news/today/c.wav", 6));
    EXPECT_EQ(file.GetFileSize("/news/today/a.txt"), 5);

    // Without the replace flag, renaming onto an existing file returns -1, and ErrorText names
    // both paths and the reason.
    EXPECT_EQ(file.Rename("/news/today/a.txt", "/news/today/b.txt"), -1);
    EXPECT_EQ(file.ErrorText(), "cannot rename /news/today/a.txt to /news/today/b.txt: File exists");
    EXPECT_EQ(file.Rename("/news/today/a.txt", "/news/today/b.txt", true), 0);
    EXPECT_EQ(memory.Contents(Location::Parse("/news/today/b.txt")), "a.txt");
    EXPECT_EQ(file.Remove("/news/today/b.txt"), 0);
    // Removing a file that is already gone still returns 0, as the store's own Remove does.
    EXPECT_EQ(file.Remove("/news/today/b.txt"), 0);
    EXPECT_FALSE(file.Exist("/news/today/b.txt"));
    EXPECT_TRUE(file.SyncFolderOf(Location::Parse("/news/today/c.wav")));
}

// The host's files say what kind of failure they met: a file that is not
// there, or a path that cannot be mapped, is not a failing disk.
TEST(HostFileStore, PassesOnWhatKindOfFailureItMet) {
    test::TempDir dir;
    HostFileStore store;
    const Location missing = Location::ParseWithoutPathChecks(dir.Folder() + "missing.txt");
    const Location nowhere = Location::ParseWithoutPathChecks(dir.Folder() + "nowhere/f.txt");
    const Location unmapped = Location::ParseWithoutPathChecks("Q:\\news\\a.txt");
    // The cases use four locations: a missing file, a file in a missing folder, a path on a drive
    // letter the host does not map, and an existing file. The existing file's content is checked
    // at the end to show that no failed call changed it.
    const Location there = Location::ParseWithoutPathChecks(dir.Folder() + "there.txt");
    test::WriteWholeFile(there.Path(), "1");
    std::unique_ptr<ReadableFile> read;
    std::unique_ptr<WritableFile> written;
    struct Case {
        const char* what;
        std::function<Status()> run;
        Code code;
    };
    // A missing file gives notFound, and a path that cannot be mapped gives invalidArgument.
    // Removing a missing file is ok, as in the store contract above.
    const Case cases[] = {
        {"open a missing file", [&] { return store.OpenForRead(missing, false, read); }, Code::notFound},
        {"write where no folder is", [&] { return store.OpenForWrite(nowhere, written); }, Code::notFound},
        {"rename a missing file", [&] { return store.Rename(missing, there, true); }, Code::notFound},
        {"time a missing file", [&] { return store.SetModifiedTime(missing, 1'000'000'000); }, Code::notFound},
        {"remove a missing file", [&] { return store.Remove(missing); }, Code::ok},
        {"open on an unmapped drive", [&] { return store.OpenForRead(unmapped, false, read); }, Code::invalidArgument},
        {"write on an unmapped drive", [&] { return store.OpenForWrite(unmapped, written); }, Code::invalidArgument},
        {"rename onto an unmapped drive", [&] { return store.Rename(there, unmapped, true); }, Code::invalidArgument},
        {"remove on an unmapped drive", [&] { return store.Remove(unmapped); }, Code::invalidArgument},
        {"make a folder on an unmapped drive", [&] { return store.MakeFolder(unmapped); }, Code::invalidArgument},
    };
    for (const Case& c : cases) {
        const Status status = c.run();
        EXPECT_EQ(status.code(), c.code) << c.what << ": " << status.message();
        // A message must be present exactly when the status is not ok.
        EXPECT_EQ(status.ok(), status.message().empty()) << c.what;
    }
    // there.txt was the target of a failed rename and the source of another; both must leave it
    // with its single byte.
    EXPECT_EQ(test::ReadWholeFile(there.Path()), "1");
}

}  // namespace
}  // namespace pv
