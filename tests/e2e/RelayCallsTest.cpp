// A relay pass under strace: the system calls the service spends per file
// stay what the work needs.  Counted, not timed: each file's status lines go
// out in one write; a rename or kernel copy that cannot work between two
// file systems is found out once, not for every file; a file read or
// created is not switched in and out of non-blocking mode; the input is not
// looked at again for the size its lines show; the in-flight record takes
// one call for each change.
// GCC 12 warns wrongly of std::regex internals in sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Strace() {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/strace").c_str(), X_OK) == 0) return folder + "/strace";
    return {};
}

// A folder under /dev/shm, removed at the end: on another file system than
// the temporary folder, where there is one.
class ShmFolder {
public:
    ShmFolder() {
        char name[] = "/dev/shm/pvtest-XXXXXX";
        if (::mkdtemp(name)) m_path = name;
    }
    ~ShmFolder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    ShmFolder(const ShmFolder&) = delete;
    ShmFolder& operator=(const ShmFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

int CountMatching(const std::string& trace, const std::regex& pattern) {
    std::ifstream in(trace);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, pattern)) ++count;
    return count;
}

TEST(RelayCalls, EachFileCostsOnlyTheCallsItsWorkNeeds) {
    const std::string strace = Strace();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    test::TempDir work, scratch, temp;
    ShmFolder shm;
    const std::string out = fs::canonical(work.Path()).string() + "/out";
    fs::create_directories(out);
    if (shm.Path().empty() || DeviceOf(shm.Path()) == DeviceOf(out))
        GTEST_SKIP() << "no /dev/shm on another file system than " << out;
    const std::string in = shm.Path() + "/in";
    fs::create_directories(in);
    fs::create_directories(work.Path() / "Pressvane");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=No\r\nDelay=1\r\n[MoveFiles]\r\nIn0=" + in + "/\r\nOut0=" + out +
                             "/\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nLockOutputFolders0=Yes\r\n");
    constexpr int kFiles = 20;
    for (int i = 0; i < kFiles; ++i) {
        const std::string input = in + "/f" + std::to_string(i) + ".bin";
        test::WriteWholeFile(input, std::string(4096 + i, 'x'));
        fs::last_write_time(input, fs::file_time_type::clock::now() - 1min);
    }
    const std::string trace = (scratch.Path() / "trace.txt").string();
    test::ChildProcess child({strace, "-f", "-qq", "-y", "-o", trace, "-e",
                              "trace=write,pwrite64,ftruncate,renameat2,copy_file_range,fcntl,stat,lstat,newfstatat,statx",
                              PRESSVANE_BIN,
                              "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
                             scratch / "out.txt",
                             {"TEMP=" + temp.Path().string(), "PRESSVANE_RUNTIME_DIR=" + scratch.Path().string(),
                              "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(child.Wait(120s), 0) << test::ReadWholeFile(scratch / "out.txt");
    ASSERT_TRUE(fs::is_empty(in)) << test::ReadWholeFile(scratch / "out.txt");
    ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), kFiles);
    const std::string output = test::ReadWholeFile(scratch / "out.txt");
    EXPECT_NE(output.find("to " + out + "/f7.bin FileSize: 4103."), std::string::npos) << output;

    const struct {
        const char* what;
        std::regex calls;
        int most;
    } budgets[] = {
        // Each file's lines in one write (plus the start's and the pass's own).
        {"status writes", std::regex(R"(^\d+\s+write\(1<)"), kFiles + 8},
        {"renames between file systems", std::regex(R"(renameat2\(.*/in/f\d+\.bin.*EXDEV)"), 1},
        {"kernel copies between file systems", std::regex(R"(copy_file_range\(.*EXDEV)"), 1},
        {"non-blocking mode switched", std::regex(R"(fcntl\(\d+(<[^>]*>)?, F_SETFL)"), 2},
        // The listing's look, and the one that tells whether it may be moved.
        // The listing's look, the one that tells whether it may be moved,
        // and the copy's.
        {"looks at the inputs", std::regex(R"(stat\w*\([^"]*"([^"]*/in/)?f\d+\.bin")"), 3 * kFiles},
        // Lock noted, copy noted, copy cleared, lock cleared.
        {"in-flight record changes", std::regex(R"((pwrite64|ftruncate)\(\d+<[^>]*InFlight\.dat>)"), 4 * kFiles + 2},
    };
    for (const auto& budget : budgets)
        EXPECT_LE(CountMatching(trace, budget.calls), budget.most) << budget.what;
}

// The mail library and the thirty libraries behind it are not loaded at the
// start: a service that sends no mail never pays for them.
TEST(RelayCalls, TheServiceStartsWithoutTheMailLibrary) {
    test::TempDir scratch;
    // The dynamic loader lists what it loads with the program, and exits.
    test::ChildProcess child({PRESSVANE_BIN}, scratch / "out.txt", {"LD_TRACE_LOADED_OBJECTS=1"});
    ASSERT_EQ(child.Wait(30s), 0);
    const std::string loaded = test::ReadWholeFile(scratch / "out.txt");
    EXPECT_NE(loaded.find("libsqlite3"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libcurl"), std::string::npos) << loaded;
}

}  // namespace
}  // namespace pv
