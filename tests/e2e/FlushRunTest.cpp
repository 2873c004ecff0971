// End-to-end runs of the built service under strace: nothing is taken from
// its sender before it is on disk where it goes.  A power cut cannot be
// staged in a test, so the trace shows the order instead: a relayed copy's
// bytes are flushed (fdatasync) and its folder after the rename (fsync)
// before the input goes; a published page and the cut copied for it are
// flushed before the archive database commits (SQLite's own flushes) and
// before the story leaves its input.
// GCC 12 sees std::regex's matcher as maybe uninitialized in sanitizer
// builds (a known false warning inside <regex>).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "support/ArchiveDatabases.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One finished system call of the trace: its name, the paths it names (the
// quoted paths, or else the paths strace -y shows for its descriptors) and
// whether it succeeded.
struct Call {
    std::string name;
    std::vector<std::string> paths;
    bool ok = false;
};

// The calls of an strace -f -y trace in the order they finished; a call cut
// in two by another thread ("<unfinished ...>", "<... resumed>") counts
// where it finished.
std::vector<Call> ReadTrace(const std::string& file) {
    static const std::regex line(R"(^(\d+)\s+(.*)$)");
    static const std::regex resumed(R"(^<\.\.\. \w+ resumed>(.*)$)");
    static const std::regex call(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    static const std::regex path(R"(<(/[^<>]*)>|"(/[^"]*)\")");
    std::map<std::string, std::string> unfinished;
    std::vector<Call> calls;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const std::string pid = m[1];
        std::string rest = m[2];
        if (const size_t cut = rest.find(" <unfinished ...>"); cut != std::string::npos) {
            unfinished[pid] = rest.substr(0, cut);
            continue;
        }
        if (std::smatch r; std::regex_match(rest, r, resumed)) {
            rest = unfinished[pid] + std::string(r[1]);
            unfinished.erase(pid);
        }
        std::smatch c;
        if (!std::regex_match(rest, c, call)) continue;
        Call found{c[1], {}, std::stoll(c[3]) >= 0};
        const std::string arguments = c[2];
        // Named paths ("..."), else the paths of descriptors (<...>): a
        // renameat's folder descriptors are not what it renames.
        std::vector<std::string> named, described;
        for (auto p = std::sregex_iterator(arguments.begin(), arguments.end(), path); p != std::sregex_iterator(); ++p)
            ((*p)[2].matched ? named : described).push_back((*p)[2].matched ? (*p)[2].str() : (*p)[1].str());
        found.paths = named.empty() ? described : named;
        calls.push_back(std::move(found));
    }
    return calls;
}

// strace as found on PATH (empty when it is not there).
std::string Strace() {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/strace").c_str(), X_OK) == 0) return folder + "/strace";
    return {};
}

bool IsRename(const std::string& name) { return name == "rename" || name == "renameat" || name == "renameat2"; }
bool IsUnlink(const std::string& name) { return name == "unlink" || name == "unlinkat"; }

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

class FlushRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (strace.empty()) GTEST_SKIP() << "strace is not installed";
        const auto probe = test::RunTool({strace, "-o", "/dev/null", "true"});
        if (probe.exitCode != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.output;
    }
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return fs::canonical(work.Path() / name).string();
    }
    // One pass of the service under strace; the calls that move and flush
    // files, in order.
    // The calls that move and flush files, and those named in more.
    std::vector<Call> TracedRun(const std::string& more = "") {
        const std::string trace = (scratch.Path() / "trace.txt").string();
        std::vector<std::string> argv{strace, "-f", "-qq", "-y", "-o", trace, "-e",
                                      "trace=fdatasync,fsync,rename,renameat,renameat2,unlink,unlinkat" + more,
                                      PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"};
        // The leak check of a sanitizer build cannot run under a tracer.
        test::ChildProcess child(argv, scratch / "out.txt",
                                 {"TEMP=" + temp.Path().string(), "PRESSVANE_RUNTIME_DIR=" + scratch.Path().string(),
                                  "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(child.Wait(120s), 0) << Output();
        std::vector<Call> calls = ReadTrace(trace);
        for (const Call& call : calls) {
            traceText += call.name + (call.ok ? "" : " (failed)");
            for (const std::string& p : call.paths) traceText += " " + p;
            traceText += "\n";
        }
        return calls;
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }

    // A working folder whose one route (in/) publishes its stories under
    // the alias News: an archive database in archive/, templates in
    // templates/, the copy path list in system/.  Returns the working
    // folder as the host names it.
    std::string NewsRoute() {
        for (const char* folder : {"Pressvane", "in", "archive", "templates", "system"})
            fs::create_directories(work.Path() / folder);
        test::InstallMasterDatabase(work.Folder());
        const std::string root = fs::canonical(work.Path()).string();
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[ONHOLD]\r\nWarn-via-PINWELL=No\r\n"
                             "[MoveFiles]\r\nIn0=" + root + "/in/\r\nOut0=\r\nProcessDatFiles0=No\r\n"
                             "ProcessTxtFiles0=Yes\r\nAliases0=News\r\nScanTwice0=No\r\nMakeSurePathsExist0=Yes\r\n");
        test::WriteWholeFile(work / "Pressvane/DBFolder.dat",
                             "News;database=archive\\News.mdb;output_file_extension=.htm;template_directory=" + root +
                                 "/templates/\r\n");
        return root;
    }

    // The first successful call after `from` matching what is asked.
    template <class Match>
    static std::optional<size_t> Find(const std::vector<Call>& calls, Match match, size_t from = 0) {
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].ok && match(calls[i])) return i;
        return std::nullopt;
    }
    static auto Named(const std::string& name, const std::string& path) {
        return [=](const Call& call) {
            return call.name == name && !call.paths.empty() && call.paths.front() == path;
        };
    }
    static auto RenamedTo(const std::string& path) {
        return [=](const Call& call) { return IsRename(call.name) && call.paths.size() == 2 && call.paths[1] == path; };
    }
    static auto Unlinked(const std::string& path) {
        return [=](const Call& call) { return IsUnlink(call.name) && !call.paths.empty() && call.paths.back() == path; };
    }
    // How many successful calls of the name the trace holds on a file or folder.
    static int Count(const std::vector<Call>& calls, const std::string& name, const std::string& path) {
        const auto named = Named(name, path);
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.ok && named(call); }));
    }

    // Where a file put in place by renames was flushed: its bytes under the
    // name it was written under, its folder after the last rename.
    struct Placed {
        size_t rename = 0, dataFlush = 0, folderFlush = 0;
    };
    // Such a file's flushes, both expected before `before`.
    std::optional<Placed> ExpectPlacedDurably(const std::vector<Call>& calls, const std::string& target,
                                              size_t before) {
        const auto renamed = Find(calls, RenamedTo(target));
        if (!renamed) {
            ADD_FAILURE() << "no rename to " << target << "\n" << traceText;
            return std::nullopt;
        }
        // The name it was written under, through every rename since.
        std::string source = calls[*renamed].paths[0];
        size_t written = *renamed;
        for (size_t i = *renamed; i-- > 0;)
            if (calls[i].ok && RenamedTo(source)(calls[i])) source = calls[i].paths[0], written = i;
        std::optional<size_t> data;
        for (size_t i = 0; i < written; ++i)
            if (calls[i].ok && calls[i].name == "fdatasync" && calls[i].paths == std::vector<std::string>{source})
                data = i;
        const auto folder = Find(calls, Named("fsync", FolderOf(target)), *renamed);
        EXPECT_TRUE(data) << source << " was not flushed before it became " << target << "\n" << traceText;
        EXPECT_TRUE(folder) << FolderOf(target) << " was not flushed after " << target << " was put there\n"
                            << traceText;
        if (!data || !folder) return std::nullopt;
        EXPECT_LT(*folder, before) << target << "\n" << traceText;
        return Placed{*renamed, *data, *folder};
    }

    const std::string strace = Strace();
    test::TempDir work, scratch, temp;
    std::string traceText;
};

// Route 0 copies under a temporary name (".tmp") into a/: its input has a
// second name, so it cannot be moved and is unlinked once a/ has it.  Route
// 1 copies to b/ and moves (renames) the input itself into c/.  Each copy
// is flushed once - its bytes, then its folder after its last rename - and
// before the input goes.
TEST_F(FlushRun, ARelayedCopyIsOnDiskBeforeItsInputGoes) {
    const std::string in1 = Folder("in1"), in2 = Folder("in2"), a = Folder("a"), b = Folder("b"), c = Folder("c");
    fs::create_directories(work.Path() / "Pressvane");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[MoveFiles]\r\n"
                         "In0=" + in1 + "/\r\nOut0=" + a + "/\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n"
                         "Use-Tmp-Filename-During-Copy0=Yes\r\n"
                         "In1=" + in2 + "/\r\nOut1=" + b + "/, " + c + "/\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\n");
    for (const std::string& input : {in1 + "/news.txt", in2 + "/sport.txt"}) {
        test::WriteWholeFile(input, std::string(100000, 'x'));
        fs::last_write_time(input, fs::file_time_type::clock::now() - 1min);
    }
    fs::create_hard_link(in1 + "/news.txt", scratch.Path() / "other name of news.txt");

    const std::vector<Call> calls = TracedRun();
    ASSERT_TRUE(fs::exists(a + "/news.txt") && fs::exists(b + "/sport.txt") && fs::exists(c + "/sport.txt"))
        << Output();
    ASSERT_FALSE(fs::exists(in1 + "/news.txt") || fs::exists(in2 + "/sport.txt")) << Output();

    const auto gone = Find(calls, Unlinked(in1 + "/news.txt"));
    ASSERT_TRUE(gone) << traceText;
    ExpectPlacedDurably(calls, a + "/news.txt", *gone);
    // The input's rename into c/ is what takes it away.
    const auto moved = Find(calls, RenamedTo(c + "/sport.txt"));
    ASSERT_TRUE(moved) << traceText;
    EXPECT_EQ(calls[*moved].paths[0], in2 + "/sport.txt");
    ExpectPlacedDurably(calls, b + "/sport.txt", *moved);
    ExpectPlacedDurably(calls, c + "/sport.txt", calls.size());

    // One flush per copy: one fdatasync, one fsync of its folder.
    for (const std::string& folder : {a, b, c}) {
        EXPECT_EQ(Count(calls, "fsync", folder), 1) << folder << "\n" << traceText;
        int fileFlushes = 0;
        for (const Call& call : calls)
            if (call.name == "fdatasync" && !call.paths.empty() && FolderOf(call.paths[0]) == folder) ++fileFlushes;
        EXPECT_EQ(fileFlushes, folder == c ? 0 : 1) << folder << "\n" << traceText;
    }
    EXPECT_EQ(Count(calls, "fdatasync", in2 + "/sport.txt"), 1) << traceText;
}

// A story linking a cut, with an archive database: the page (written under
// a name of its own, renamed into place) and the cut copied beside it are
// flushed, their folder after each rename, before SQLite flushes the commit
// of the story's rows and before the story text is removed from the input.
TEST_F(FlushRun, APublishedPageAndItsCutAreOnDiskBeforeTheRowsCommit) {
    const std::string root = NewsRoute();
    fs::create_directories(work.Path() / "cuts");
    test::WriteWholeFile(work / "system/CusDir32.dat", "Cuts;" + root + "/cuts/\r\n");
    test::WriteWholeFile(work / "cuts/cut.wav", test::PcmWav(1, 8000, 16, 1600));
    test::WriteWholeFile(work / "templates/TextTemplate.htm",
                         "<html><body><h1><!--Quillmark Slug --></h1>\r\n<!--Quillmark Story -->\r\n</body></html>\r\n");
    test::WriteWholeFile(work / "templates/TextLinkTemplatewav.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">cut</a>");
    const std::string story = root + "/in/vote.txt";
    test::WriteWholeFile(story, "TQ32_SCRIPT1\r\nFILESLUG:Council vote\r\nFILECMD1:Add\r\nThe council voted.\r\n[" + root +
                                    "/cuts/cut.wav]\r\n");
    fs::last_write_time(story, fs::file_time_type::clock::now() - 1min);

    const std::vector<Call> calls = TracedRun();
    ASSERT_FALSE(fs::exists(story)) << Output();
    EXPECT_EQ(test::SqliteRows(root + "/archive/News.mdb", "SELECT count(*) FROM \"Text\""), "1\n");
    std::string page, cut;
    for (const auto& entry : fs::recursive_directory_iterator(root + "/archive")) {
        const std::string path = entry.path().string();
        if (path.ends_with(".wav")) cut = path;
        if (path.ends_with(".htm") && !path.ends_with("Index.htm")) page = path;
    }
    ASSERT_FALSE(page.empty() || cut.empty()) << Output();

    const auto removed = Find(calls, Unlinked(story));
    ASSERT_TRUE(removed) << traceText;
    const auto pagePlaced = ExpectPlacedDurably(calls, page, *removed);
    const auto cutPlaced = ExpectPlacedDurably(calls, cut, *removed);
    ASSERT_TRUE(pagePlaced && cutPlaced);
    // The commit is the database's first flush after them; none comes
    // while they are being made.
    const size_t first = std::min(pagePlaced->dataFlush, cutPlaced->dataFlush);
    const size_t last = std::max(pagePlaced->folderFlush, cutPlaced->folderFlush);
    const auto database = [&](const Call& call) {
        return (call.name == "fsync" || call.name == "fdatasync") && !call.paths.empty() &&
               call.paths[0].starts_with(root + "/archive/News.mdb");
    };
    // The record of the story's rows kept beside the database (what brings
    // them back should the commit be lost) has its name on disk before the
    // page goes live.
    const auto recorded = Find(calls, [&](const Call& call) {
        return IsRename(call.name) && call.paths.size() == 2 && call.paths[1].starts_with(root + "/archive/News.mdb-pending-");
    });
    ASSERT_TRUE(recorded) << traceText;
    const auto recordFolder = Find(calls, Named("fsync", root + "/archive"), *recorded);
    ASSERT_TRUE(recordFolder) << "the record's folder was not flushed\n" << traceText;
    EXPECT_LT(*recordFolder, pagePlaced->rename) << traceText;
    const auto commit = Find(calls, database, first);
    ASSERT_TRUE(commit) << "the database did not commit after the page was written\n" << traceText;
    EXPECT_GT(*commit, last) << "the rows committed before the page and cut were on disk\n" << traceText;
}

// On a local file system the archive database keeps a write-ahead log
// while the service works: a story's rows cost one flush of the log, not
// four of a rollback journal, its folder and the file.  When the pass is
// over the log goes back into the database, which the service leaves with
// a rollback journal as every reader knows it.
TEST_F(FlushRun, TheArchiveDatabaseFlushesOnceForEachStorysRows) {
    const std::string root = NewsRoute();
    test::WriteWholeFile(work / "system/CusDir32.dat", "");
    test::WriteWholeFile(work / "templates/TextTemplate.htm",
                         "<html><body><h1><!--Quillmark Slug --></h1>\r\n<!--Quillmark Story -->\r\n</body></html>\r\n");
    constexpr int kStories = 12;
    for (int n = 0; n < kStories; ++n) {
        const std::string story = root + "/in/vote" + std::to_string(n) + ".txt";
        test::WriteWholeFile(story, "TQ32_SCRIPT1\r\nFILESLUG:Council vote " + std::to_string(n) +
                                        "\r\nFILECMD1:Add\r\nThe council voted.\r\n");
        fs::last_write_time(story, fs::file_time_type::clock::now() - 1min);
    }

    const std::vector<Call> calls = TracedRun(",openat,stat,newfstatat,statx");
    EXPECT_EQ(test::SqliteRows(root + "/archive/News.mdb", "SELECT count(*) FROM \"Text\"; PRAGMA journal_mode;"),
              std::to_string(kStories) + "\ndelete\n")
        << Output();
    int flushes = 0;
    for (const Call& call : calls)
        if ((call.name == "fsync" || call.name == "fdatasync") && !call.paths.empty() &&
            call.paths[0].starts_with(root + "/archive/News.mdb") &&
            !call.paths[0].starts_with(root + "/archive/News.mdb-pending-"))
            ++flushes;
    // One a story and one for the month's row; to the log and back (three
    // each), and the log copied into the file (two).
    EXPECT_LE(flushes, kStories + 10) << traceText;
    EXPECT_FALSE(fs::exists(root + "/archive/News.mdb-wal") || fs::exists(root + "/archive/News.mdb-shm"));
    // The time zone is read once, not looked at again for every date.
    EXPECT_LE(std::count_if(calls.begin(), calls.end(),
                            [](const Call& call) { return !call.paths.empty() && call.paths[0] == "/etc/localtime"; }),
              2)
        << traceText;
}

}  // namespace
}  // namespace pv
