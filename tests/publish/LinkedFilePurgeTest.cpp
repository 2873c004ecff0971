// Removing a page with the files it links to: only inside the storage
// folder, each file once, down to the depth asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notify/WireMessages.h"
#include "platform/HostEnvironment.h"
#include "publish/LinkedFilePurge.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "transport/FileAccess.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder with site/Pages/sub already made, and a host whose drive C and
// share root both point inside that folder. So any path a purge could reach resolves under the
// temporary folder and can be checked afterwards.
class Purge : public ::testing::Test {
protected:
    Purge() { fs::create_directories(dir.Path() / "site/Pages/sub"); }

    // Drive C maps to "c" and the share root to "shares", so "C:\x" would land at c/x and
    // "\\server\share\y" at shares/server/share/y; the purge test makes files at exactly those
    // places and expects them to survive.
    static platform::PathMapSettings DriveC(const test::TempDir& dir) {
        platform::PathMapSettings map;
        map.drives['C'] = (dir.Path() / "c").string();
        map.shareRoot = (dir.Path() / "shares").string();
        return map;
    }
    // This is the storage folder a purge is confined to. The trailing slash makes it a folder, so
    // Join appends names below it.
    Location Pages() const { return Location::Parse(dir.Folder() + "site/Pages/"); }
    // Parent folders are made first because WriteWholeFile is given only the file path. The
    // default text "x" is enough for files that are only checked for existence.
    void Put(const std::string& relative, const std::string& text = "x") {
        fs::create_directories((dir.Path() / relative).parent_path());
        test::WriteWholeFile(dir / relative, text);
    }
    bool Exists(const std::string& relative) const { return fs::exists(dir.Path() / relative); }
    // Each call builds a fresh LinkedFilePurge and returns what PurgeFile reports for the page
    // joined to Pages() at the given depth.
    bool PurgePage(const std::string& name, int depth) {
        LinkedFilePurge purge(access, reports, "", "");
        return purge.PurgeFile(Pages().Join(name), depth);
    }

    test::TempDir dir;
    // The order of these members matters: host reads dir, access reads reporter, clock and host,
    // messages reads access, and reports reads messages and route, all in declaration order.
    platform::HostEnvironment host{DriveC(dir)};
    test::FakeClock clock;
    test::RecordingReporter reporter;
    FileAccess access{reporter, clock, {}, nullptr, nullptr, platform::HostFiles(&host)};
    WireMessages messages{access, reporter, dir.Folder()};
    CDirOptions route;
    StoryReports reports{messages, reporter, route, "Vote"};
};

// A name resolves only if it stays below the folder. Backslashes become slashes, and "." and
// doubled separators collapse. Refused forms give an empty path: "..", rooted or drive paths, UNC
// names, URLs, a pipe credential part, a trailing separator, an empty name and a control
// character.
TEST_F(Purge, NamesAreFollowedOnlyBelowTheirFolder) {
    const std::string pages = dir.Folder() + "site/Pages/";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cut.wav", pages + "cut.wav"},
        {"sub\\cut.wav", pages + "sub/cut.wav"},
        {"sub/cut.wav", pages + "sub/cut.wav"},
        {".\\cut.wav", pages + "cut.wav"},
        {"sub\\\\cut.wav", pages + "sub/cut.wav"},
        {"..\\..\\etc\\passwd", ""},
        {"sub\\..\\..\\x", ""},
        {"..", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:\\x", ""},
        {"C:x", ""},
        {"\\\\server\\share\\x", ""},
        {"http://www.example.com/x", ""},
        {"ftp://host/x", ""},
        {"a.wav|user|pw|", ""},
        {"sub\\", ""},
        {"", ""},
        {"a\x01.wav", ""},
    };
    for (const auto& [name, expected] : cases) {
        const std::optional<Location> file = LinkedFileIn(Pages(), name);
        EXPECT_EQ(file ? file->Path() : std::string(), expected) << name;
    }
    // A default Location has no folder, so even a plain name resolves to nothing.
    EXPECT_FALSE(LinkedFileIn(Location(), "cut.wav"));
}

// A page goes with what it links to, and what the pages among those link
// to; hostile names in it reach nothing outside the storage folder.
TEST_F(Purge, APageGoesWithItsLinkedFilesAndNothingOutside) {
    // The first line links inside Pages, including the page itself and an absent file. The second
    // line names places outside Pages, and each gets a real file below so its survival can be
    // checked.
    Put("site/Pages/page.htm",
        "<p>[cut.wav] [sub/inner.htm] [page.htm] [missing.wav]</p>\r\n"
        "[..\\outside.txt] [..\\..\\secret.txt] [C:\\x] [\\\\server\\share\\y] [" + dir.Folder() + "abs.txt]\r\n");
    // inner.htm links back up with ..\cut.wav and to itself. cut.wav is removed either way, since
    // page.htm links it directly.
    Put("site/Pages/sub/inner.htm", "[deep.jpg] [..\\cut.wav] [inner.htm]");
    Put("site/Pages/sub/deep.jpg");
    Put("site/Pages/cut.wav");
    Put("site/Pages/other.wav");
    for (const char* outside : {"site/outside.txt", "secret.txt", "c/x", "shares/server/share/y", "abs.txt"})
        Put(outside);
    // Depth 10 covers both levels here, and neither the self-link nor missing.wav makes the purge
    // report failure.
    EXPECT_TRUE(PurgePage("page.htm", 10));
    for (const char* gone : {"site/Pages/page.htm", "site/Pages/sub/inner.htm", "site/Pages/sub/deep.jpg",
                             "site/Pages/cut.wav"})
        EXPECT_FALSE(Exists(gone)) << gone;
    // other.wav lies inside Pages but nothing links it, so it stays, as do all the outside files.
    for (const char* kept : {"site/Pages/other.wav", "site/outside.txt", "secret.txt", "c/x",
                             "shares/server/share/y", "abs.txt"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

// Depth counts link levels below the page. At 0 only page.htm goes; at 1 so do a.wav and b.htm,
// which it links; at 2 so does c.wav, which b.htm links.
TEST_F(Purge, TheDepthLimitsTheWalk) {
    struct Case {
        int depth;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {0, {"a.wav", "b.htm", "c.wav"}},
        {1, {"c.wav"}},
        {2, {}},
    };
    for (const Case& c : cases) {
        // The files are rewritten for each case because the previous case deleted some of them.
        Put("site/Pages/page.htm", "[a.wav] [b.htm]");
        Put("site/Pages/a.wav");
        Put("site/Pages/b.htm", "[c.wav]");
        Put("site/Pages/c.wav");
        EXPECT_TRUE(PurgePage("page.htm", c.depth));
        std::vector<std::string> kept;
        for (const char* name : {"a.wav", "b.htm", "c.wav"})
            if (Exists("site/Pages/" + std::string(name))) kept.push_back(name);
        EXPECT_EQ(kept, c.kept) << "depth " << c.depth;
        // The named page itself is removed at every depth, including 0.
        EXPECT_FALSE(Exists("site/Pages/page.htm"));
    }
}

// Twelve pages that all link to each other: followed naively to depth 10
// that would be eleven to the tenth visits; each page is visited once.
TEST_F(Purge, PagesThatCiteEachOtherAreVisitedOnce) {
    std::string links;
    // Every page links all twelve pages twice, once in lower case and once in upper case, and a
    // single purge from p0 must still remove them all.
    for (int i = 0; i < 12; ++i) links += "[p" + std::to_string(i) + ".htm] [P" + std::to_string(i) + ".HTM] ";
    for (int i = 0; i < 12; ++i) Put("site/Pages/p" + std::to_string(i) + ".htm", links);
    EXPECT_TRUE(PurgePage("p0.htm", 10));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "site/Pages/sub"));
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(Exists("site/Pages/p" + std::to_string(i) + ".htm")) << i;
}

// Purging a page that does not exist still returns true.
TEST_F(Purge, AMissingPageIsNoFailure) { EXPECT_TRUE(PurgePage("none.htm", 10)); }

}  // namespace
}  // namespace pv
