/*
 * Tests how one folder alias's options are read from its DBFolder.dat line into the story's
 * options and the route's per-story state. Reading first picks the file: the input folder's copy
 * if there is one, else the working folder's. It then picks the line: the alias's own line, else
 * the first usable line. The fixture's Read takes an alias and ReadLine takes one whole alias
 * line, and each returns a Status. Fatals() and OtherLines() split what the reporter received, and
 * state, story and route are the objects the reader fills or consults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderAliasFixture.h"
#include "publish/StoryAliases.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// Adds nothing of its own; every helper and member used below comes from FolderAliasFixture.
class FolderAliasReading : public test::FolderAliasFixture {};

// ---------------------------------------------------------------------------
// Which file, which line

TEST_F(FolderAliasReading, TheAliasLineMatchesWithoutCaseElseTheFirstUsableLineServes) {
    // Comment lines, blank lines and the indented line are never usable, so "Default" is the first
    // usable line. "Sports" matches but has no options, so it also falls back to Default. The
    // first "News" line beats the later "news" line.
    WriteCentral({"; the default comes first", " Indented;output_filename=Indented.htm", "",
                  "Default;output_filename=Default.htm;no_index", "Sports",
                  "News;output_filename=News.htm;replace_file", "Local News ;output_filename=Local.htm",
                  "news;output_filename=Second.htm"});
    // Each case pairs an alias with the file it should end up with; the Default line is the only
    // one with no_index.
    const struct {
        std::string alias;
        std::string outputFilename;
    } cases[] = {
        {"News", "News.htm"},       {"NEWS", "News.htm"},         {"news", "News.htm"},
        {"Sports", "Default.htm"},  {"Indented", "Default.htm"},  {"Unlisted", "Default.htm"},
        {"default", "Default.htm"}, {"Local News ", "Local.htm"}, {"Local News", "Default.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        ASSERT_TRUE(Read(c.alias).ok());
        EXPECT_EQ(story.options.outputFilename, c.outputFilename);
        // noIndex is true only when the Default line was chosen, which shows that no_index from
        // one read never carries into the next.
        EXPECT_EQ(story.options.noIndex, c.outputFilename == "Default.htm");
    }
    // Falling back to the first usable line is silent: no case may raise a fatal.
    EXPECT_EQ(Fatals(), std::vector<std::string>{});
}

// "Weather" has no line, and the first usable line "Sports" has no semicolon, so it supplies no
// options at all and the line fails for lacking both database and output file.
TEST_F(FolderAliasReading, AFirstUsableLineWithoutSemicolonGivesNoOptions) {
    WriteCentral({"Sports", "News;output_filename=News.htm"});
    EXPECT_FALSE(Read("Weather").ok());
    EXPECT_EQ(story.options.outputFilename, "");
    ASSERT_EQ(Fatals().size(), 1u);
    // rfind(text, 0) == 0 checks only that the fatal starts with this text; the full message is
    // longer, as shown further down.
    EXPECT_EQ(Fatals()[0].rfind("Neither Database= nor Output_Filename=\nwere specified in DBFolder.dat for alias "
                                "Weather\nOne of them must be specified.\n",
                                0),
              0u);
}

// AliasFileFor reports which copy was chosen, so a test can check the choice without reading
// options.
TEST_F(FolderAliasReading, TheInputFoldersCopyIsUsedBeforeTheWorkingFolders) {
    WriteCentral({"News;output_filename=Central.htm"});
    WriteInInputFolder({"News;output_filename=Input.htm"});
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.options.outputFilename, "Input.htm");
    EXPECT_EQ(reader.AliasFileFor(route).Display(), dir.Folder() + "in/Pressvane/DBFolder.dat");

    // Once the input copy is gone, the same read falls back to the working folder's copy.
    fs::remove(dir.Path() / "in" / "Pressvane" / "DBFolder.dat");
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.options.outputFilename, "Central.htm");

    // An edit shows at the next read: nothing is kept between reads.
    WriteCentral({"News;output_filename=Edited.htm"});
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.options.outputFilename, "Edited.htm");
}

// The input folder and file are created in lower case, yet a Windows-form folder still finds them.
// Display keeps the canonical "Pressvane\DBFolder.dat" spelling, not the one on disk.
TEST_F(FolderAliasReading, AnInputFolderInWindowsFormFindsItsCopyWhateverTheCaseOnDisk) {
    WriteCentral({"News;output_filename=Central.htm"});
    fs::create_directories(OnDriveD("In/pressvane"));
    test::WriteWholeFile(OnDriveD("In/pressvane/dbfolder.dat"), "News;output_filename=Input.htm\r\n");
    // OnDriveD maps D: onto the temporary folder, so this Windows-form path resolves to the folder
    // made just above.
    route.relay.m_inDir = Location::Parse("D:\\In\\");
    EXPECT_EQ(reader.AliasFileFor(route).Display(), "D:\\In\\Pressvane\\DBFolder.dat");
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.options.outputFilename, "Input.htm");

    // A folder with no copy of the file makes the read fall back to the working folder's file.
    route.relay.m_inDir = Location::Parse("D:\\Elsewhere\\");
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.options.outputFilename, "Central.htm");
}

// No alias file is written here at all. With fatal posting on, the same text goes to the status,
// the reporter and a wire message file.
TEST_F(FolderAliasReading, AFileThatCannotBeOpenedIsFatal) {
    route.relay.m_bPostFatalErrorsToPinwell = true;
    const Status status = Read("News");
    EXPECT_FALSE(status.ok());
    const std::string text = "Fatal Error: can't open " + WorkingFolder() + "Pressvane/DBFolder.dat.";
    EXPECT_EQ(status.message(), text);
    EXPECT_EQ(Fatals(), std::vector<std::string>{text});
    EXPECT_TRUE(fatalFlag);
    // The route asks for a wire browser message: the slug heads it.
    EXPECT_EQ(test::ReadWholeFile(WorkingFolder() + "PINWELL/Pvane000.txt"), "Council vote z z\r\n" + text);
}

// ---------------------------------------------------------------------------
// Database, invalid and conflicting options

TEST_F(FolderAliasReading, TheDatabaseOptionNamesAFileInAnExistingFolder) {
    // The one database folder that is a real host path; the D: folders resolve through the
    // fixture's drive mapping.
    fs::create_directories(dir.Path() / "host-archive");
    const std::string hostArchive = dir.Folder() + "host-archive/";
    // When a database path ends in a folder (with or without a trailing backslash), a default
    // database name is substituted and reading stops. That is why output_filename stays empty and
    // "bogus" raises no fatal. The database value keeps its spelling as written, while the folder
    // is always rewritten with backslashes. A missing folder, or one climbed out of with "..", is
    // fatal.
    const struct {
        std::string line;
        bool ok;
        std::string databasePath, databaseFolder, outputFilename;
        std::vector<std::string> statusLines, fatals;
    } cases[] = {
        {"News;database=D:\\Archive\\;output_filename=News.htm;bogus",
         true,
         "D:\\Archive\\Super_Vorel.mdb",
         "",
         "",  // not read: options after the substitute database are not read
         {"No database name specified for folder alias News. We will use Super_Vorel.mdb."},
         {}},
        {"News;database=D:\\Archive",
         true,
         "D:\\Archive\\Super_Vorel.mdb",
         "",
         "",
         {"No database name specified for folder alias News. We will use Super_Vorel.mdb."},
         {}},
        {"News;database=D:\\Archive\\news.MDB;output_filename=News.htm",
         true,
         "D:\\Archive\\news.MDB",
         "D:\\Archive\\",
         "News.htm",
         {},
         {}},
        {"News;database=D:/Archive/news.mdb", true, "D:/Archive/news.mdb", "D:\\Archive\\", "", {}, {}},
        {"News;database=d:\\archive\\news.mdb", true, "d:\\archive\\news.mdb", "d:\\archive\\", "", {}, {}},
        {"News;database=" + hostArchive + "news.mdb", true, hostArchive + "news.mdb", hostArchive, "", {}, {}},
        {"News;database=D:\\Missing\\news.mdb;output_filename=News.htm",
         false,
         "",
         "D:\\Missing\\",
         "",
         {},
         {"Database path D:\\Missing\\ does not exist."}},
        {"News;database=D:\\Archive\\..\\news.mdb",
         false,
         "",
         "D:\\Archive\\..\\",
         "",
         {"path climbs out of its folder with \"..\""},
         {"Database path D:\\Archive\\..\\ does not exist."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing the reporter keeps each case's status lines and fatals apart.
        reporter.Clear();
        EXPECT_EQ(ReadLine(c.line).ok(), c.ok);
        EXPECT_EQ(story.options.database.Written(), c.databasePath);
        // A file path never sets databaseServer; only a server address does.
        EXPECT_EQ(story.options.databaseServer, "");
        EXPECT_EQ(story.options.databaseFolder.Written(), c.databaseFolder);
        EXPECT_EQ(story.options.outputFilename, c.outputFilename);
        EXPECT_EQ(OtherLines(), c.statusLines);
        EXPECT_EQ(Fatals(), c.fatals);
    }
    // A missing database folder is reported, never created.
    EXPECT_FALSE(fs::exists(dir.Path() / "d" / "Missing"));
}

// Each bad option raises a fatal but the read still succeeds, and the options after it are still
// read. An empty option name, an empty entry from ";;" or a trailing ";", and an unknown name with
// spaces are all reported as written. Password text in a misspelt option or in an ftp credential
// part is masked before it is reported.
TEST_F(FolderAliasReading, AnInvalidOptionIsFatalButTheRestOfTheLineCounts) {
    const struct {
        std::string line;
        std::vector<std::string> fatals;
    } cases[] = {
        {"News;=x;output_filename=News.htm", {"Invalid option =x in DBFolder.dat for alias News will be ignored."}},
        {"News;output_filename=News.htm;", {"Invalid option  in DBFolder.dat for alias News will be ignored."}},
        {"News;;output_filename=News.htm", {"Invalid option  in DBFolder.dat for alias News will be ignored."}},
        {"News;Colour = Blue ;output_filename=News.htm",
         {"Invalid option Colour = Blue  in DBFolder.dat for alias News will be ignored."}},
        {"News;pasword=hunter2;output_filename=News.htm;outputfile=ftp://h/o/|me|hunter2|a.htm",
         {"Invalid option pasword=**** in DBFolder.dat for alias News will be ignored.",
          "Invalid option outputfile=ftp://h/o/|me|****|a.htm in DBFolder.dat for alias News will be ignored."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reporter.Clear();
        EXPECT_TRUE(ReadLine(c.line).ok());
        EXPECT_EQ(story.options.outputFilename, "News.htm");
        EXPECT_EQ(Fatals(), c.fatals);
        // No report may carry the password text, whatever option it sat in.
        EXPECT_EQ(reporter.AllText().find("hunter2"), std::string::npos);
    }
}

// In each clashing pair the later option wins. The order of the pair also changes how the clash is
// reported: two separate status lines, or one line with an embedded newline. Without an output
// file name or extension, the extension defaults to ".txt". Repeating the same option is not a
// clash.
TEST_F(FolderAliasReading, MutuallyExclusiveOptionsSayWhichOneIsIgnored) {
    const std::string database = "database=D:\\Archive\\news.mdb;";
    const struct {
        std::string options;
        std::vector<std::string> statusLines;
        std::string outputFilename, outputExtension;
        bool replaceFile, modifyFile;
    } cases[] = {
        {"output_file_extension=.php;output_filename=News.htm",
         {"Output_File_Extension and Output_Filename are mutually exclusive options.",
          "Output_File_Extension will be ignored."},
         "News.htm",
         ".htm",
         false,
         false},
        {"output_filename=News.htm;output_file_extension=.php",
         {"Output_File_Extension and Output_Filename are mutually exclusive options.\nOutput_Filename will be "
          "ignored."},
         "",
         ".php",
         false,
         false},
        {"output_file_extension=.php", {}, "", ".php", false, false},
        {"replace_file;modify_file",
         {"Replace_File and Modify_File are mutually exclusive options.\nReplace_File will be ignored."},
         "",
         ".txt",
         false,
         true},
        {"modify_file;replace_file",
         {"Replace_File and Modify_File are mutually exclusive options.\nModify_File will be ignored."},
         "",
         ".txt",
         true,
         false},
        {"replace_file;replace_file", {}, "", ".txt", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        reporter.Clear();
        // The database option is always present, so no case fails for lacking both a database and
        // an output file.
        EXPECT_TRUE(ReadLine("News;" + database + c.options).ok());
        EXPECT_EQ(OtherLines(), c.statusLines);
        EXPECT_EQ(story.options.outputFilename, c.outputFilename);
        EXPECT_EQ(story.options.outputExtension, c.outputExtension);
        EXPECT_EQ(story.options.replaceFile, c.replaceFile);
        EXPECT_EQ(story.options.modifyFile, c.modifyFile);
    }
}

// The full fatal text is checked here; the line fails even though replace_file was valid.
TEST_F(FolderAliasReading, WithoutDatabaseOrOutputFileNameThePublicationFails) {
    route.relay.m_bPostFatalErrorsToPinwell = true;
    const Status status = ReadLine("News;replace_file");
    EXPECT_FALSE(status.ok());
    const std::string text =
        "Neither Database= nor Output_Filename=\nwere specified in DBFolder.dat for alias News\nOne of them must be "
        "specified.\n\nThis usually occurs if someone is using\nTOO OLD a version of Quillmark32 to make a story "
        "submission through\npressvane/fernwick. Verify the version being used by the person who\npushed this story. "
        "Please note, pressvane will continue to retry\nthis story unless you delete the submission file and it's "
        "accompanying dat\nfile (generally found in wire\\pressvane\\in). However, while you will see\nus retry this "
        "story, we will still detect and push other stories that are\nsubmitted in the meantime. Since restarting "
        "pressvane will not likely\nsolve this problem, it is not necessary to do so.\n";
    EXPECT_EQ(status.message(), text);
    EXPECT_EQ(Fatals(), std::vector<std::string>{text});
    EXPECT_TRUE(fatalFlag);
    // Options read before the failure are left in place, not cleared.
    EXPECT_TRUE(story.options.replaceFile);  // what was read stays
    std::string message = test::ReadWholeFile(WorkingFolder() + "PINWELL/Pvane000.txt");
    // The message file opens with the route's slug and CRLF; the "N" shows the fatal text follows
    // directly.
    EXPECT_EQ(message.substr(0, 19), "Council vote z z\r\nN");
}

// A database on a server takes the folder of the output file name as its
// storage tree, as written (the name gives the extension only: pages are
// numbered as for any archive alias); without that folder the alias is
// refused.
TEST_F(FolderAliasReading, ADatabaseOnAServerTakesItsStorageTreeFromTheOutputFileName) {
    // For a server database, the folder part of the output file name becomes the database folder,
    // with its slash turned into a backslash. The file name itself is dropped and only its
    // extension kept. The server database does not turn unique naming on.
    ASSERT_TRUE(ReadLine("News;database=postgresql://news:pw@db.lan/archive;output_filename=Tree/News.htm").ok());
    EXPECT_EQ(story.options.databaseServer, "postgresql://news:pw@db.lan/archive");
    EXPECT_TRUE(story.options.database.Empty());
    EXPECT_EQ(story.options.databaseFolder.Written(), "Tree\\");
    EXPECT_EQ(story.options.outputFilename, "");
    EXPECT_EQ(story.options.outputExtension, ".htm");
    EXPECT_FALSE(state.uniqueFile);

    // Both lines fail: one has no output file name, the other has one with no folder part. Each
    // must add exactly one fatal.
    for (const std::string line : {"News;database=postgres://db.lan/archive",
                                   "News;database=postgres://db.lan/archive;output_filename=News.htm"}) {
        SCOPED_TRACE(line);
        const size_t before = Fatals().size();
        EXPECT_FALSE(ReadLine(line).ok());
        const std::vector<std::string> fatals = Fatals();
        ASSERT_EQ(fatals.size(), before + 1);
        EXPECT_EQ(fatals.back(), "The archive database of alias News is on a database server: Output_Filename= must "
                                 "name a file in the folder of its storage tree.");
    }
}

// ---------------------------------------------------------------------------
// Derived values

TEST_F(FolderAliasReading, DatePlaceholdersTakeTheDateOfTheRead) {
    // Each upper-case placeholder takes its part of the fixture clock's local date. The folder
    // options also gain a trailing backslash.
    EXPECT_TRUE(ReadLine("News;output_filename=Daily_[YYYY]-[MM]-[DD].htm;replace_file;"
                         "linkoutputpath=D:\\Links\\[YYYY]\\[MM];template_directory=D:\\Templates\\[DD]")
                    .ok());
    EXPECT_EQ(story.options.outputFilename, "Daily_2026-03-09.htm");
    EXPECT_EQ(story.options.outputExtension, ".htm");
    EXPECT_EQ(state.linkOutputPath, "D:\\Links\\2026\\03\\");
    EXPECT_EQ(story.options.templateFolder.Written(), "D:\\Templates\\09\\");

    // Only upper-case placeholders are replaced, and a placeholder used twice is filled both
    // times.
    EXPECT_TRUE(ReadLine("News;output_filename=Daily_[yyyy]_[Mm]_[DD]_[DD].htm;replace_file").ok());
    EXPECT_EQ(story.options.outputFilename, "Daily_[yyyy]_[Mm]_09_09.htm");

    // MakeLocalTime builds a local time, so the date filled in is the local date set here and not
    // a UTC one.
    clock.Set(std::chrono::system_clock::from_time_t(platform::Clock::MakeLocalTime(2031, 12, 31, 23, 59, 0)));
    EXPECT_TRUE(ReadLine("News;output_filename=[YYYY][MM][DD].htm;replace_file").ok());
    EXPECT_EQ(story.options.outputFilename, "20311231.htm");
}

// The extension is taken from the last path part: a name without a dot gets ".txt", and a dot in a
// folder name does not count. Local paths are rewritten with backslashes, ftp names are kept as
// written, and the extension's case is kept.
TEST_F(FolderAliasReading, TheOutputExtensionComesFromTheOutputFileName) {
    const std::string database = "database=D:\\Archive\\news.mdb;";
    const struct {
        std::string options, outputFilename, extension;
    } cases[] = {
        {"output_filename=News.htm", "News.htm", ".htm"},
        {"output_filename=News", "News", ".txt"},
        {"output_filename=D:/Web/News.PHP", "D:\\Web\\News.PHP", ".PHP"},
        {"output_filename=ftp://host/web/|user|pw|news.asp", "ftp://host/web/|user|pw|news.asp", ".asp"},
        {"output_filename=ftp://host/web.d/|user|pw|news", "ftp://host/web.d/|user|pw|news", ".txt"},
        {"", "", ".txt"},
        {"output_file_extension=.xml", "", ".xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_TRUE(ReadLine("News;" + database + c.options).ok());
        EXPECT_EQ(story.options.outputFilename, c.outputFilename);
        EXPECT_EQ(story.options.outputExtension, c.extension);
    }
}

// The ftp name's ID and password are used unless a userid option is given. A later userid replaces
// both, and the password then stays empty. A password option counts only together with a userid,
// and an ftp name with no credential part gives no logon at all.
TEST_F(FolderAliasReading, TheFtpLogonComesFromTheOutputFileNameUnlessAUserIsGiven) {
    const struct {
        std::string options, userId, password;
    } cases[] = {
        {"output_filename=ftp://web.example/news/|editor|s3cret|News.htm", "editor", "s3cret"},
        {"output_filename=ftp://web.example/news/|editor|s3cret|News.htm;userid=other", "other", ""},
        {"userid=other;password=pw;output_filename=ftp://web.example/news/|editor|s3cret|News.htm", "other", "pw"},
        {"password=pw;output_filename=ftp://web.example/news/News.htm", "", ""},
        {"output_filename=News.htm;userid=me;password=mine", "me", "mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // replace_file is added so that none of these lines turns unique naming on.
        EXPECT_TRUE(ReadLine("News;replace_file;" + c.options).ok());
        EXPECT_EQ(story.options.userId, c.userId);
        EXPECT_EQ(story.options.password, c.password);
    }
    // The output file name keeps its credential part.
    EXPECT_TRUE(ReadLine("News;replace_file;output_filename=ftp://web.example/news/|editor|s3cret|News.htm").ok());
    EXPECT_EQ(story.options.outputFilename, "ftp://web.example/news/|editor|s3cret|News.htm");
    // A malformed credential part is reported as such, without the password.
    const Status malformed = ReadLine("News;replace_file;output_filename=ftp://web.example/news/|editor|s3cret");
    // A credential part missing its closing bar is refused. The message shows only the path before
    // the first bar, so the ID and password never appear.
    EXPECT_EQ(malformed.message(), "Improperly formatted path: ftp://web.example/news/ Should be PATH|ID|PASSWORD|.");
}

// A fixed output name with none of replace_file, modify_file or use_original_filename turns unique
// naming on. An explicit unique_file always turns it on, and an archive database alone leaves it
// off.
TEST_F(FolderAliasReading, AFixedOutputNameWithoutReplaceOrModifyTurnsUniqueNamingOn) {
    const struct {
        std::string line;
        bool uniqueAfter;
    } cases[] = {
        {"News;output_filename=News.htm;replace_file", false},
        {"News;output_filename=News.htm;modify_file", false},
        {"News;output_filename=News.htm;use_original_filename", false},
        {"News;output_filename=News.htm", true},
        {"News;database=D:\\Archive\\news.mdb", false},
        {"News;database=D:\\Archive\\news.mdb;unique_file", true},
        {"News;output_filename=News.htm;replace_file;unique_file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Rebuilding state from the route before each case keeps an earlier case's flag from
        // leaking into the next.
        state = RouteStoryState::From(route);
        EXPECT_TRUE(ReadLine(c.line).ok());
        EXPECT_EQ(state.uniqueFile, c.uniqueAfter);
    }

    // Reading never turns it off: a failed publication leaves it on for the
    // next one; a successful one turns it off.
    state = RouteStoryState::From(route);
    // The first read turns the flag on, and the second, with replace_file, must not turn it back
    // off.
    EXPECT_TRUE(ReadLine("News;output_filename=News.htm").ok());
    EXPECT_TRUE(ReadLine("News;output_filename=News.htm;replace_file").ok());
    EXPECT_TRUE(state.uniqueFile);
    state.PublicationSucceeded();
    EXPECT_FALSE(state.uniqueFile);

    // The route's setting governs until the first successful publication.
    route.relay.m_bUniqueFile = true;
    state = RouteStoryState::From(route);
    EXPECT_TRUE(ReadLine("News;output_filename=News.htm;replace_file").ok());
    EXPECT_TRUE(state.uniqueFile);
    EXPECT_TRUE(route.relay.m_bUniqueFile);  // the route itself is never changed
}

// ---------------------------------------------------------------------------
// Alias lists

TEST_F(FolderAliasReading, AliasesThatListEachOtherArePublishedOnceEach) {
    // The three aliases name each other in several letter cases, repeat themselves and end in an
    // empty entry.
    WriteCentral({"News;output_filename=News.htm;replace_file;aliases=Sports,NEWS,news",
                  "Sports;output_filename=Sports.htm;replace_file;aliases=News,Weather,sports,Weather",
                  "Weather;output_filename=Weather.htm;replace_file;aliases=Sports,News,WEATHER,"});
    story.work.aliases = {"News"};
    int reads = 0;
    // The loop reads the list while the reads are adding to it. The cap of 100 stops a runaway if
    // duplicates were ever added. Three reads show each alias joined once, in the order first
    // seen, with the first spelling kept.
    for (size_t next = 0; next < story.work.aliases.size() && reads < 100; ++next, ++reads) {
        const std::string alias = story.work.aliases[next];
        ASSERT_TRUE(Read(alias).ok());
    }
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(story.work.aliases, (std::vector<std::string>{"News", "Sports", "Weather"}));
    // Read again (a retry): nothing more is added.
    for (const std::string alias : {"Weather", "News", "Sports"}) ASSERT_TRUE(Read(alias).ok());
    EXPECT_EQ(story.work.aliases.size(), 3u);
    // Duplicates and the empty entry from the trailing comma are skipped without a report.
    EXPECT_EQ(OtherLines(), std::vector<std::string>{});
}

TEST_F(FolderAliasReading, AliasesThatCouldNamePathsAreRefused) {
    // A name with "..", a backslash or a slash is refused with a status line, not a fatal. An
    // empty entry is skipped silently. " Spaced " loses only its trailing space.
    WriteCentral({"News;output_filename=News.htm;replace_file;aliases=../up,Sports,a\\b,,x/y, Spaced "});
    story.work.aliases = {"News"};
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.work.aliases, (std::vector<std::string>{"News", "Sports", " Spaced"}));
    const auto refused = [](const std::string& alias, const std::string& why) {
        return "The folder alias \"" + alias + "\" named by the \"aliases\" option of News in DBFolder.dat cannot be "
               "used: " + why + ".";
    };
    EXPECT_EQ(OtherLines(), (std::vector<std::string>{refused("../up", "it holds \"..\""),
                                                      refused("a\\b", "file name contains '\\'"),
                                                      refused("x/y", "file name contains '/'")}));
    EXPECT_EQ(Fatals(), std::vector<std::string>{});

    // An empty aliases option neither adds to nor clears the list already built.
    WriteCentral({"News;output_filename=News.htm;replace_file;aliases="});
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.work.aliases.size(), 3u);
}

// ---------------------------------------------------------------------------
// The template folder

TEST_F(FolderAliasReading, ATemplateFolderWithDatePlaceholdersIsMadeFilledIn) {
    // With the route making sure of its paths, the filled-in folder is created and the creation is
    // traced. A folder named with the raw placeholder is never made.
    ASSERT_TRUE(
        ReadLine("News;template_directory=D:\\Templates\\[YYYY]\\[MM];output_filename=a.htm;replace_file").ok());
    EXPECT_EQ(story.options.templateFolder.Written(), "D:\\Templates\\2026\\03\\");
    EXPECT_TRUE(fs::is_directory(OnDriveD("Templates/2026/03")));
    EXPECT_FALSE(fs::exists(OnDriveD("Templates/[YYYY]")));
    const std::string traced = test::ReadWholeFile(trace.SlotFileName(clock.NowSeconds()));
    EXPECT_NE(traced.find("CPressvaneDlg::ReadFolderDat - Make template directory starting."), std::string::npos);
    EXPECT_EQ(Fatals(), std::vector<std::string>{});

    // There now: not made again.
    fs::remove(trace.SlotFileName(clock.NowSeconds()));
    ASSERT_TRUE(ReadLine("News;template_directory=D:/Templates/[YYYY]/[MM]/;output_filename=a.htm;replace_file").ok());
    EXPECT_EQ(story.options.templateFolder.Written(), "D:\\Templates\\2026\\03\\");
    EXPECT_FALSE(fs::exists(trace.SlotFileName(clock.NowSeconds())));
}

// A relative template folder is resolved under the working folder, not the process's current
// folder, and is written in the working folder's own slash form.
TEST_F(FolderAliasReading, ARelativeTemplateFolderIsMadeInTheWorkingFolder) {
    ASSERT_TRUE(ReadLine("News;template_directory=Templates\\[YYYY];output_filename=a.htm;replace_file").ok());
    EXPECT_EQ(story.options.templateFolder.Written(), WorkingFolder() + "Templates/2026/");
    EXPECT_TRUE(fs::is_directory(WorkingFolder() + "Templates/2026"));
    EXPECT_FALSE(fs::exists("Templates"));
}

// Without m_bMakeSurePathsExist the folder is only recorded, and its absence is not an error.
TEST_F(FolderAliasReading, TheTemplateFolderIsOnlyMadeWhenTheRouteMakesSureOfItsPaths) {
    route.relay.m_bMakeSurePathsExist = false;
    ASSERT_TRUE(ReadLine("News;template_directory=D:\\Templates\\Sports;output_filename=a.htm;replace_file").ok());
    EXPECT_EQ(story.options.templateFolder.Written(), "D:\\Templates\\Sports\\");
    EXPECT_FALSE(fs::exists(OnDriveD("Templates")));
    EXPECT_EQ(Fatals(), std::vector<std::string>{});
}

// A plain file sits where the folder must go, so creating it fails. The fatal stops the read,
// leaving the template folder empty and output_filename unread.
TEST_F(FolderAliasReading, ATemplateFolderThatCannotBeMadeIsFatal) {
    test::WriteWholeFile(OnDriveD("occupied"), "a file, not a folder");
    const Status status = ReadLine("News;template_directory=D:\\occupied\\[YYYY];output_filename=a.htm;replace_file");
    EXPECT_FALSE(status.ok());
    const std::string text =
        "Template path D:\\occupied\\2026\\ for alias News does not exist, and can not be created.";
    EXPECT_EQ(status.message(), text);
    EXPECT_EQ(Fatals(), std::vector<std::string>{text});
    EXPECT_EQ(story.options.templateFolder.Written(), "");
    EXPECT_EQ(story.options.outputFilename, "");  // not read
}

// An ftp value with too few bar-separated parts, or a path that climbs with "..", is dropped with
// a status line that never shows the password. The read still succeeds, and the later
// output_filename is still read.
TEST_F(FolderAliasReading, AnUnusableTemplateFolderIsDroppedAndReadingGoesOn) {
    const struct {
        std::string value;
        std::string statusLine;
    } cases[] = {
        {"ftp://web.example/templates|editor",
         "Improperly formatted path: ftp://web.example/templates Should be PATH|ID|PASSWORD|."},
        {"ftp://web.example/templates|editor|s3cret",
         "Improperly formatted path: ftp://web.example/templates Should be PATH|ID|PASSWORD|."},
        {"D:\\Templates\\..\\..\\etc",
         "Template path D:\\Templates\\..\\..\\etc\\ for alias News can not be used: path climbs out of its folder "
         "with \"..\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        reporter.Clear();
        EXPECT_TRUE(ReadLine("News;template_directory=" + c.value + ";output_filename=a.htm;replace_file").ok());
        EXPECT_EQ(story.options.templateFolder.Written(), "");
        EXPECT_EQ(story.options.outputFilename, "a.htm");
        EXPECT_EQ(OtherLines(), std::vector<std::string>{c.statusLine});
        EXPECT_EQ(reporter.AllText().find("s3cret"), std::string::npos);
    }
    // The climbing path must not create anything outside the temporary folder.
    EXPECT_FALSE(fs::exists(dir.Path() / "etc"));
}

}  // namespace
}  // namespace pv
