/*
 * Checks how ParseCommandLine builds StartupOptions from the arguments, the current folder and the
 * program path. It covers the working folder, the case-insensitive flags and their aliases, the
 * nine-argument cap, and whether the folder was typed.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace pv {
namespace {

TEST(CommandLine, WorkingFolderRules) {
    // Each row gives the arguments, the current folder, the program's path and the folder
    // expected. The result ends in a separator of the path's own style, the later of /PATH= and
    // /PEXE wins, and /PEXE with a bare program name gives an empty folder.
    const struct {
        std::vector<std::string> args;
        const char* current;
        const char* program;
        const char* folder;
    } cases[] = {
        {{}, "/srv/news", "/opt/pv/pressvane", "/srv/news/"},
        {{}, "C:\\News", "x", "C:\\News\\"},
        {{"/path=/data/newsroom"}, "/srv", "p", "/data/newsroom/"},
        {{"/PATH=D:\\Newsroom\\"}, "/srv", "p", "D:\\Newsroom\\"},
        {{"/PATH=D:\\Newsroom"}, "/srv", "p", "D:\\Newsroom\\"},
        {{"/PEXE"}, "/srv", "/opt/pv/pressvane", "/opt/pv/"},
        {{"/PEXE"}, "/srv", "pressvane", ""},
        {{"/PATH=/a/", "/PEXE"}, "/srv", "/opt/pv/pressvane", "/opt/pv/"},
        {{"/PEXE", "/PATH=/a/"}, "/srv", "/opt/pv/pressvane", "/a/"},
    };
    // The current folder is added to each failure message to help tell the rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args, c.current, c.program).workingFolder, c.folder) << c.current;
}

TEST(CommandLine, FlagsAndAliasesIgnoreCase) {
    // One call mixes slash forms, single letters and words in any case; "bogus" is the only
    // argument not recognised.
    const StartupOptions o = ParseCommandLine(
        {"easyexit", "/x", "/2", "EXECUTE", "DontMakeDirs", "/d", "/m", "NoDelay", "bogus"}, "/srv", "p");
    EXPECT_TRUE(o.easyExit && o.once && o.twice && o.execute && o.dontMakeDirs && o.deleteOneInUse &&
                o.allowMultipleInstances && o.noDelay);
    // The long spellings set only their own four flags, as the EXPECT_FALSE beneath checks.
    const StartupOptions words = ParseCommandLine({"Once", "Twice", "DeleteOneInUse", "AllowMultipleInstances"},
                                                  "/srv", "p");
    EXPECT_TRUE(words.once && words.twice && words.deleteOneInUse && words.allowMultipleInstances);
    EXPECT_FALSE(words.easyExit || words.execute || words.noDelay || words.dontMakeDirs);
    EXPECT_EQ(o.unknownArguments, std::vector<std::string>{"bogus"});
    EXPECT_TRUE(words.unknownArguments.empty());
    // With nothing unknown, the ignored-arguments line is empty.
    EXPECT_EQ(IgnoredArgumentsLine(words), "");
}

TEST(CommandLine, OnlyTheFirstNineArgumentsCount) {
    // Nine unknown arguments fill the cap, so the tenth, "Once", is reported as ignored instead of
    // parsed.
    std::vector<std::string> args(9, "unknown");
    args.push_back("Once");
    EXPECT_FALSE(ParseCommandLine(args, "/srv", "p").once);
    EXPECT_EQ(IgnoredArgumentsLine(ParseCommandLine(args, "/srv", "p")),
              "Ignoring the argument(s) \"unknown\", \"unknown\", \"unknown\", \"unknown\", \"unknown\", "
              "\"unknown\", \"unknown\", \"unknown\", \"unknown\" (no such option; --help lists them) and "
              "\"Once\" (only the first nine arguments are read).");
    // Putting "Once" ninth brings it inside the cap.
    args[8] = "Once";
    EXPECT_TRUE(ParseCommandLine(args, "/srv", "p").once);
}

// Only a folder typed with "/PATH=" is refused when missing; "/PEXE" after
// it takes its place.
TEST(CommandLine, KnowsWhetherTheWorkingFolderWasTyped) {
    // A later /PEXE clears the typed mark, and with no /PATH= the mark stays false.
    EXPECT_TRUE(ParseCommandLine({"/PATH=/a/"}, "/srv", "p").workingFolderTyped);
    EXPECT_FALSE(ParseCommandLine({"/PATH=/a/", "/PEXE"}, "/srv", "p").workingFolderTyped);
    EXPECT_FALSE(ParseCommandLine({}, "/srv", "p").workingFolderTyped);
}

}  // namespace
}  // namespace pv
