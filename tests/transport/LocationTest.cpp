/*
 * Checks how Location reads a written path: its kind, the text shown with credentials removed, the
 * user and password taken from the PATH|ID|PASSWORD| form, and the problem reported for malformed
 * text, for ".." that climbs out, for control characters and for schemes the service does not
 * speak. Later tests follow a parsed location through Join, Folder, Subfolder, Under, Below and
 * AsFolder. Each result must read back the same when its WithCredentials text is parsed again.
 * ExpectSameLocation compares every observable part, so a location built by navigation must match
 * one parsed from the equivalent written text.
 */
#include <gtest/gtest.h>

#include "transport/Location.h"
#include "transport/PathJoin.h"

namespace pv {
namespace {

// One row of kParseCases: the text handed to Parse and each part it must yield. An empty user,
// password or problem means the parse must give an empty string there.
struct ParseCase {
    const char* written;
    LocationKind kind;
    const char* display;
    const char* user;
    const char* password;
    const char* problem;  // empty: none
};

// Every form a path may be written in: credentials right after the folder
// name or after its trailing "/", with a "/" on both sides (one is dropped),
// "\" forms, drive, share and host paths, and what must be refused.
const ParseCase kParseCases[] = {
    {"C:\\News\\In\\", LocationKind::drive, "C:\\News\\In\\", "", "", ""},
    {"\\\\srv\\news\\in\\", LocationKind::share, "\\\\srv\\news\\in\\", "", "", ""},
    {"/srv/newsroom/in/", LocationKind::hostAbsolute, "/srv/newsroom/in/", "", "", ""},
    {"in/", LocationKind::relative, "in/", "", "", ""},
    {"ftp://h/out/", LocationKind::ftp, "ftp://h/out/", "", "", ""},
    {"ftp://h/out/|editor|s3cret|", LocationKind::ftp, "ftp://h/out/", "editor", "s3cret", ""},
    {"ftp://h/out|editor|s3cret|/", LocationKind::ftp, "ftp://h/out/", "editor", "s3cret", ""},
    {"ftp://h/out|editor|s3cret|", LocationKind::ftp, "ftp://h/out", "editor", "s3cret", ""},
    {"ftp://h/out/|editor|s3cret|/a.txt", LocationKind::ftp, "ftp://h/out/a.txt", "editor", "s3cret", ""},
    {"ftp://h/out|editor|s3cret|/a.txt", LocationKind::ftp, "ftp://h/out/a.txt", "editor", "s3cret", ""},
    {"ftp://h/out/|editor|s3cret|a.txt", LocationKind::ftp, "ftp://h/out/a.txt", "editor", "s3cret", ""},
    {"ftp:\\\\h\\out\\|editor|s3cret|a.txt", LocationKind::ftp, "ftp://h/out/a.txt", "editor", "s3cret", ""},
    {"ftp://h:2121/out/|editor|p/w:x@y|", LocationKind::ftp, "ftp://h:2121/out/", "editor", "p/w:x@y", ""},
    {"ftp://h/out/||s3cret|", LocationKind::ftp, "ftp://h/out/", "", "s3cret", ""},
    {"C:\\News|editor|s3cret|\\In\\", LocationKind::drive, "C:/News/In/", "editor", "s3cret", ""},
    {"ftp://h/out/|editor|s3cret", LocationKind::ftp, "ftp://h/out/", "", "",
     "Improperly formatted path: ftp://h/out/ Should be PATH|ID|PASSWORD|."},
    {"ftp://h/out/|s3cret", LocationKind::ftp, "ftp://h/out/", "", "",
     "Improperly formatted path: ftp://h/out/ Should be PATH|ID|PASSWORD|."},
    // A folder written "ftp://h/out|editor|s3cret" (its separator added after it).
    {"ftp://h/out|editor|s3cret/", LocationKind::ftp, "ftp://h/out/", "", "",
     "Improperly formatted path: ftp://h/out Should be PATH|ID|PASSWORD|."},
    {"ftp://h/a\r\nDELE x", LocationKind::ftp, "ftp://h/a\r\nDELE x", "", "", "path contains a control character"},
    {"ftp://h/out/../etc/", LocationKind::ftp, "ftp://h/out/../etc/", "", "",
     "path climbs out of its folder with \"..\""},
    {"C:\\News\\..\\Secret\\", LocationKind::drive, "C:\\News\\..\\Secret\\", "", "",
     "path climbs out of its folder with \"..\""},
    {"ftp://h/..a/", LocationKind::ftp, "ftp://h/..a/", "", "", ""},
    {"ftps://h/out/|editor|s3cret|", LocationKind::ftp, "ftps://h/out/", "editor", "s3cret", ""},
    {"ftps://h/out|editor|s3cret|/a.txt", LocationKind::ftp, "ftps://h/out/a.txt", "editor", "s3cret", ""},
    // A URL of a kind the service does not speak is never a folder named after its scheme.
    {"sftp://h/out/|editor|s3cret|", LocationKind::relative, "sftp://h/out/", "editor", "s3cret",
     "the scheme \"sftp://\" of sftp://h/out/ is not one the service speaks (ftp:// and ftps:// are)"},
    {"http://h/out/", LocationKind::relative, "http://h/out/", "", "",
     "the scheme \"http://\" of http://h/out/ is not one the service speaks (ftp:// and ftps:// are)"},
    {"FTP://h/out/", LocationKind::relative, "FTP://h/out/", "", "",
     "the scheme \"FTP://\" of FTP://h/out/ is not one the service speaks (ftp:// and ftps:// are)"},
    {"C://News/In/", LocationKind::drive, "C://News/In/", "", "", ""},
};

// Each row is checked part by part, and the shown text must never hold the password. A good
// location with credentials must also survive a round trip through WithCredentials and Parse.
TEST(LocationParse, EveryWrittenFormGivesItsPartsAndNeverShowsThePassword) {
    for (const ParseCase& c : kParseCases) {
        // All rows share one loop, so each failure is labelled with the written text that caused
        // it.
        SCOPED_TRACE(c.written);
        const Location location = Location::Parse(c.written);
        EXPECT_EQ(location.Kind(), c.kind);
        EXPECT_EQ(location.Written(), c.written);
        EXPECT_EQ(location.Display(), c.display);
        EXPECT_EQ(location.User(), c.user);
        EXPECT_EQ(location.Password(), c.password);
        EXPECT_EQ(location.Problem().message(), c.problem);
        // Most rows with a password use s3cret, so this search finds it if it ever leaks into the
        // shown text, refused rows included.
        EXPECT_EQ(location.Display().find("s3cret"), std::string::npos);
        // What the file operations are handed reads back as the same location.
        if (location.Problem().ok() && location.HasCredentials()) {
            const Location again = Location::Parse(location.WithCredentials());
            EXPECT_EQ(again.Display(), location.Display());
            EXPECT_EQ(again.User(), location.User());
            EXPECT_EQ(again.Password(), location.Password());
        }
    }
}

// With no port written, the port defaults to 21. An ftps scheme sets IsTls, which Join keeps. A
// backslash after the host becomes "/" in Path while Display keeps the text as written.
TEST(LocationParse, FtpUrlsAreSplitIntoServerPortAndPath) {
    const Location plain = Location::Parse("ftp://news.example/out/a.txt");
    EXPECT_EQ(plain.Server(), "news.example");
    EXPECT_EQ(plain.Port(), 21);
    EXPECT_EQ(plain.Object(), "/out/a.txt");
    const Location ported = Location::Parse("ftp://127.0.0.1:2121/|u|p|");
    EXPECT_EQ(ported.Server(), "127.0.0.1");
    EXPECT_EQ(ported.Port(), 2121);
    EXPECT_EQ(ported.Object(), "/");
    // 99999 is above the largest TCP port, 65535, so no server is given.
    EXPECT_EQ(Location::Parse("ftp://h:99999/x").Server(), "");  // no such port
    EXPECT_FALSE(plain.IsTls());
    const Location secure = Location::Parse("ftps://127.0.0.1:2990/out/|u|p|");
    EXPECT_TRUE(secure.IsTls());
    EXPECT_EQ(secure.Server(), "127.0.0.1");
    EXPECT_EQ(secure.Port(), 2990);
    EXPECT_EQ(secure.Object(), "/out/");
    EXPECT_TRUE(secure.Join("a.txt").IsTls());
    // The scheme is still read and checked when path checks are skipped, so ftps is recognised and
    // sftp is refused.
    EXPECT_TRUE(Location::ParseWithoutPathChecks("ftps://h/a").IsTls());
    EXPECT_FALSE(Location::ParseWithoutPathChecks("sftp://h/a").Problem().ok());
    EXPECT_EQ(Location::Parse("ftp://h\\in\\a.txt").Path(), "ftp://h/in/a.txt");
    EXPECT_EQ(Location::Parse("ftp://h\\in\\a.txt").Display(), "ftp://h\\in\\a.txt");  // shown as written
}

// Join adds a name to a folder. Display drops the credentials, while WithCredentials places them
// right after the folder's trailing separator, whichever form the folder was written in. Folder
// undoes Join and keeps the credentials, so joining the name again gives the same file.
TEST(LocationJoin, NamesAndFoldersKeepTheCredentials) {
    struct Case {
        const char* folder;
        const char* name;
        const char* display;
        const char* handed;  // what the file operations get
    };
    const Case cases[] = {
        {"ftp://h/out/|u|p|", "a.txt", "ftp://h/out/a.txt", "ftp://h/out/|u|p|a.txt"},
        {"ftp://h/out|u|p|", "a.txt", "ftp://h/out/a.txt", "ftp://h/out/|u|p|a.txt"},
        {"ftp://h/out|u|p|/", "a b.txt", "ftp://h/out/a b.txt", "ftp://h/out/|u|p|a b.txt"},
        {"C:\\News\\In", "a.txt", "C:\\News\\In\\a.txt", "C:\\News\\In\\a.txt"},
        {"/srv/in/", "a.txt", "/srv/in/a.txt", "/srv/in/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const Location file = Location::Parse(c.folder).Join(c.name);
        EXPECT_TRUE(file.Problem().ok());
        EXPECT_EQ(file.Display(), c.display);
        EXPECT_EQ(file.WithCredentials(), c.handed);
        EXPECT_EQ(file.Name(), c.name);
        const Location folder = file.Folder();
        EXPECT_EQ(folder.User(), Location::Parse(c.folder).User());
        EXPECT_EQ(folder.Password(), Location::Parse(c.folder).Password());
        EXPECT_TRUE(folder.IsFolder());
        // The rebuilt file is compared as a whole through Location's equality, not just part by
        // part.
        EXPECT_EQ(folder.Join(c.name), file);
        EXPECT_EQ(Location::Parse(file.WithCredentials()).Display(), c.display);
    }
    const Location prefix = Location::Parse("ftp://h/out/|u|p|").Subfolder("ABC");
    EXPECT_EQ(prefix.WithCredentials(), "ftp://h/out/ABC/|u|p|");
    // For a drive path the subfolder ends in "\" instead.
    EXPECT_EQ(Location::Parse("C:\\Out\\").Subfolder("ABC").Display(), "C:\\Out\\ABC\\");
}

// A refused name is one that is empty, "." or "..", holds a separator or the "|" credential mark,
// or holds a control character. Each gives invalidArgument, and even the refused location's
// display must not show the password.
TEST(LocationJoin, UnsafeNamesAreRefused) {
    const Location folder = Location::Parse("ftp://h/out/|u|p|");
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "a|b", "a\nb"}) {
        SCOPED_TRACE(name);
        const Location file = folder.Join(name);
        EXPECT_FALSE(file.Problem().ok());
        EXPECT_EQ(file.Problem().code(), Status::Code::invalidArgument);
        EXPECT_EQ(file.Display().find("|p|"), std::string::npos);
    }
    // A folder with a problem passes it on.
    EXPECT_FALSE(Location::Parse("ftp://h/out/|u|p").Join("a.txt").Problem().ok());
}

// Every part a location is known by, against the same of another.
void ExpectSameLocation(const Location& got, const Location& wanted) {
    EXPECT_EQ(got.Written(), wanted.Written());
    EXPECT_EQ(got.Display(), wanted.Display());
    EXPECT_EQ(got.Path(), wanted.Path());
    EXPECT_EQ(got.User(), wanted.User());
    EXPECT_EQ(got.Password(), wanted.Password());
    EXPECT_EQ(got.Kind(), wanted.Kind());
    EXPECT_EQ(got.Problem().message(), wanted.Problem().message());
    // WithCredentials is compared as well because it also checks where the credentials sit in the
    // handed text, which Display and Password alone do not.
    EXPECT_EQ(got.WithCredentials(), wanted.WithCredentials());
}

// A relative location under a folder is what the folder's text with the
// relative text after it reads as.
TEST(LocationUnder, RelativeTextHangsOffTheFolderAsItsTextWouldRead) {
    struct Case {
        const char* folder;
        const char* relative;
        const char* display;
        bool folderUnchecked;  // the folder read without its path checks
    };
    const Case cases[] = {
        {"/srv/work/", "Pressvane\\Format.dat", "/srv/work/Pressvane/Format.dat", false},
        {"C:\\Work\\", "Backups\\IN3\\Web\\", "C:\\Work\\Backups\\IN3\\Web\\", false},
        {"C:/Work\\", "Kept/Pages\\", "C:/Work\\Kept/Pages\\", false},
        {"ftp://h/work/|u|p|", "Archive\\Files\\", "ftp://h/work/Archive/Files/", false},
        {"ftp://h/work|u|p|/", "a.txt", "ftp://h/work/a.txt", false},
        {"ftp://h/work|u|p|", "a.txt", "ftp://h/worka.txt", false},
        {"/srv/work/", "pages\\|u|p|News.htm", "/srv/work/pages/News.htm", false},
        {"C:\\Work\\", "pages\\|u|p|News.htm", "C:/Work/pages/News.htm", false},
        {"C:\\Work\\", "pages\\||p|News.htm", "C:/Work/pages/News.htm", false},
        {"/srv/work/", "a.txt|u|p", "/srv/work/a.txt", false},
        {"ftp://h/db|u|p/", "Templates\\", "ftp://h/db/", false},
        {"/srv/work/", "..\\secret\\", "/srv/work/../secret/", false},
        {"/srv/work/", "a\tb.txt", "/srv/work/a\tb.txt", false},
        {"/srv/../work/", "a.txt", "/srv/../work/a.txt", true},
        {"work/", "a.txt", "work/a.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.relative);
        // The row whose folder holds ".." would be refused by Parse, so that folder is read
        // without path checks.
        const Location folder =
            c.folderUnchecked ? Location::ParseWithoutPathChecks(c.folder) : Location::Parse(c.folder);
        // Under must equal parsing the JoinPath of both texts, and Below with the raw relative
        // text must equal Under.
        const Location under = Location::Parse(c.relative).Under(folder);
        EXPECT_EQ(under.Display(), c.display);
        ExpectSameLocation(under, Location::Parse(JoinPath(c.folder, c.relative)));
        ExpectSameLocation(folder.Below(c.relative), under);
    }
}

// Under changes nothing for absolute, drive, share, ftp or empty locations, nor for any location
// placed under an empty Location().
TEST(LocationUnder, AnythingButARelativePathUnderAFolderStaysAsItIs) {
    const Location work = Location::Parse("/srv/work/");
    for (const char* written : {"/srv/pages/", "C:\\Pages\\a.htm", "\\\\srv\\news\\", "ftp://h/out/|u|p|", ""}) {
        SCOPED_TRACE(written);
        ExpectSameLocation(Location::Parse(written).Under(work), Location::Parse(written));
    }
    ExpectSameLocation(Location::Parse("pages\\a.htm").Under(Location()), Location::Parse("pages\\a.htm"));
}

// The folder's credentials stand; the relative path's own never end up in
// the path shown.
TEST(LocationUnder, TheFolderCredentialsStandOverTheRelativePathOwn) {
    // The relative text's own "|v|q|" is dropped and the folder's u and p are kept. Written is
    // rebuilt as the folder text with its credentials, followed by the name.
    const Location under = Location::Parse("a.txt|v|q|").Under(Location::Parse("ftp://h/work/|u|p|"));
    EXPECT_TRUE(under.Problem().ok());
    EXPECT_EQ(under.Display(), "ftp://h/work/a.txt");
    EXPECT_EQ(under.User(), "u");
    EXPECT_EQ(under.Password(), "p");
    EXPECT_EQ(under.Written(), "ftp://h/work/|u|p|a.txt");
}

// A separator of one's choosing ends the path as written, so that the text
// reads as the written text with that separator after it.
TEST(LocationAsFolder, TheChosenSeparatorEndsTheTextAsWritten) {
    for (const char* written : {"/srv/pages", "C:\\Pages", "ftp://h/out|u|p|", "ftp://h/out|u|p", "pages", "/srv/pages/"}) {
        SCOPED_TRACE(written);
        const Location folder = Location::Parse(written).AsFolder('/');
        EXPECT_TRUE(folder.IsFolder());
        ExpectSameLocation(folder, std::string(written).back() == '/' ? Location::Parse(written)
                                                                      : Location::Parse(std::string(written) + "/"));
    }
    ExpectSameLocation(Location::Parse("C:\\Pages").AsFolder('\\'), Location::Parse("C:\\Pages\\"));
    // An empty location gains no separator and stays empty.
    EXPECT_TRUE(Location().AsFolder('/').Empty());
}

}  // namespace
}  // namespace pv
