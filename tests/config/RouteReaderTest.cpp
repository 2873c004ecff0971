/*
 * Tests RouteReader, which reads numbered route keys from the MoveFiles section into a RouteList
 * and writes normalised forms of some values back to the settings file. The Routes fixture keeps
 * one settings file in a temporary folder and one CIni. Every SettingsReader and ProfileFile the
 * fixture builds shares that CIni's Files(), and Has reads values back through ProfileFile to
 * check what the reader wrote.
 */
#include <gtest/gtest.h>

#include "config/ProfileFile.h"
#include "config/RouteReader.h"
#include "support/TempDir.h"

namespace pv {
namespace {

class Routes : public ::testing::Test {
protected:
    void WriteSettings(const std::string& text) { test::WriteWholeFile(File(), text); }
    std::string File() const { return dir / "Pressvane.ini"; }
    std::string Settings() const { return test::ReadWholeFile(File()); }
    // Builds a fresh SettingsReader and RouteReader on each call; execute decides whether
    // ExecuteBatsAfterMove keys are read.
    RouteList Read(bool execute = false) {
        SettingsReader reads(ini.Files(), File());
        RouteReader reader(reads, ini, dir.Folder(), execute);
        return reader.ReadRoutes();
    }
    // "Key=value" as the file now holds it (blanks around the value aside).
    bool Has(const std::string& assignment, const char* section = "MoveFiles") {
        const size_t equals = assignment.find('=');
        const std::string key = assignment.substr(0, equals);
        // Only the text after the first '=' is compared, with "<missing>" returned when the key is
        // absent.
        return ProfileFile(ini.Files(), File()).GetString(section, key, "<missing>") == assignment.substr(equals + 1);
    }

    test::TempDir dir;
    CIni ini;
};

TEST_F(Routes, FoldersGetTheirSeparators) {
    const struct {
        const char* written;
        const char* normalised;
    } cases[] = {
        {"C:\\News\\In", "C:\\News\\In\\"},
        {"C:\\News\\In\\", "C:\\News\\In\\"},
        {"/srv/news/in", "/srv/news/in/"},
        {"ftp://host/in|ed|pw|", "ftp://host/in|ed|pw|/"},
        {"ftp://host/in/|ed|pw|", "ftp://host/in/|ed|pw|"},
        {"ftp://host/in", "ftp://host/in/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormaliseInputFolder(c.written), c.normalised) << c.written;
        EXPECT_EQ(NormaliseOutputFolder(c.written), c.normalised) << c.written;
    }
}

TEST_F(Routes, InputFolderIsWrittenBackWithItsSeparatorAndOutputsKeepTheirText) {
    // In0 has outer blanks, and Out0 is a comma list with blanks around its entries.
    WriteSettings("[MoveFiles]\r\nIn0=  C:\\News\\In  \r\nOut0=C:\\A, D:\\B\\ ,ftp://h/x|u|p|\r\n");
    const RouteList routes = Read();
    ASSERT_EQ(routes.size(), 1u);
    // The input folder is trimmed and gains its backslash.
    EXPECT_EQ(routes[0]->relay.m_inDir.Written(), "C:\\News\\In\\");
    std::vector<std::string> outputs;
    for (const Location& output : routes[0]->relay.m_destDirs) outputs.push_back(output.Written());
    EXPECT_EQ(outputs, (std::vector<std::string>{"C:\\A\\", "D:\\B\\", "ftp://h/x|u|p|/"}));
    // Display leaves out the user and password fields, while User returns the first field after
    // the path.
    EXPECT_EQ(routes[0]->relay.m_destDirs[2].Display(), "ftp://h/x/");
    EXPECT_EQ(routes[0]->relay.m_destDirs[2].User(), "u");
    EXPECT_TRUE(Has("In0=C:\\News\\In\\"));
    // Only In0 is rewritten in normalised form; the Out0 line stays exactly as it was written.
    EXPECT_NE(Settings().find("Out0=C:\\A, D:\\B\\ ,ftp://h/x|u|p|\r\n"), std::string::npos);
}

TEST_F(Routes, NumberingGapsAndEmptyRoutes) {
    // With In1 absent, reading stops at that gap, so In2 is not read and no placeholder key is
    // written.
    WriteSettings("[MoveFiles]\r\nIn0=/a\r\nIn2=/c\r\n");
    EXPECT_EQ(Read().size(), 1u);
    EXPECT_FALSE(Has("In1=QM_No_Dir_Specified"));
    EXPECT_EQ(Settings().find("QM_No_Dir_Specified"), std::string::npos);

    // An In1 that exists but is empty is skipped, and reading goes on to In2.
    WriteSettings("[MoveFiles]\r\nIn0=/a\r\nIn1=\r\nIn2=/c\r\n");
    const RouteList routes = Read();
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[1]->relay.m_inDir.Written(), "/c/");
    // Each route keeps the number of its keys, not its place in the list.
    EXPECT_EQ(routes[0]->m_nRouteNumber, 0);
    // Route numbers 0 and 2 come from the key suffixes, while the list places are 0 and 1.
    EXPECT_EQ(routes[1]->m_nRouteNumber, 2);
}

TEST_F(Routes, SpecialWordsAreNormalised) {
    // Route 0 uses mixed-case and padded words, route 1 uses other spellings, and route 2 uses
    // unrecognised words, so each mapping and its fallback is checked.
    WriteSettings(
        "[MoveFiles]\r\nIn0=/a\r\nScanTwice0= FtpOnly \r\nPrecreateTxtFileCommand0=AddUnique\r\n"
        "UniqueFile0=Yess\r\nProcessDatFiles0= off \r\nLinkExtsForLine1_0=JPG, Bmp\r\nAliases0= news , sport \r\n"
        "In1=/b\r\nScanTwice1=false\r\nPrecreateTxtFileCommand1=replace text only\r\n"
        "In2=/c\r\nScanTwice2=whatever\r\nPrecreateTxtFileCommand2=bogus\r\n");
    const RouteList routes = Read();
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0]->relay.m_eScanTwice, ScanTwiceMode::ftpOnly);
    EXPECT_EQ(routes[1]->relay.m_eScanTwice, ScanTwiceMode::never);
    EXPECT_EQ(routes[2]->relay.m_eScanTwice, ScanTwiceMode::always);
    // The unrecognised "whatever" reads as always and is written back as Yes, while "false"
    // becomes No.
    EXPECT_TRUE(Has("ScanTwice0=FTPOnly") && Has("ScanTwice1=No") && Has("ScanTwice2=Yes"));
    EXPECT_EQ(routes[0]->story.m_nPrecreateCommand, kCmdAddUnique);
    EXPECT_EQ(routes[1]->story.m_nPrecreateCommand, kCmdReplaceTextOnly);
    // The unrecognised "bogus" falls back to plain Add.
    EXPECT_EQ(routes[2]->story.m_nPrecreateCommand, kCmdAdd);
    EXPECT_TRUE(Has("PrecreateTxtFileCommand0=Add Unique") && Has("PrecreateTxtFileCommand1=Replace Text Only") &&
                Has("PrecreateTxtFileCommand2=Add"));
    EXPECT_TRUE(routes[0]->relay.m_bUniqueFile);
    EXPECT_TRUE(Has("UniqueFile0=Yes"));
    EXPECT_FALSE(routes[0]->story.m_bProcessDatFiles);
    EXPECT_EQ(routes[0]->story.m_strLinkExts[0], (std::vector<std::string>{"jpg", "bmp"}));
    // The extensions are trimmed and lowercased in memory, while their key keeps the text as
    // written.
    EXPECT_TRUE(Has("LinkExtsForLine1_0=JPG, Bmp"));
    EXPECT_EQ(routes[0]->story.m_strAliases, (std::vector<std::string>{"news", "sport"}));
    EXPECT_TRUE(Has("Aliases0=news , sport"));

    // A second read of what was written back means the same.
    const RouteList again = Read();
    // A second read of the rewritten words gives the same modes.
    EXPECT_EQ(again[0]->story.m_nPrecreateCommand, kCmdAddUnique);
    EXPECT_EQ(again[0]->relay.m_eScanTwice, ScanTwiceMode::ftpOnly);
}

TEST_F(Routes, ExecuteKeyIsOnlyReadWhenStartedWithExecute) {
    WriteSettings("[MoveFiles]\r\nIn0=/a\r\n");
    EXPECT_FALSE(Read(false)[0]->relay.m_bExecuteBatsAfterMove);
    // Without execute, the key is neither read nor written.
    EXPECT_EQ(Settings().find("ExecuteBatsAfterMove0"), std::string::npos);
    WriteSettings("[MoveFiles]\r\nIn0=/a\r\nExecuteBatsAfterMove0=yes\r\n");
    EXPECT_TRUE(Read(true)[0]->relay.m_bExecuteBatsAfterMove);
}

TEST_F(Routes, OldSingleFolderConfigurationBecomesARoute) {
    // The old single-folder keys sit in the Pressvane section, and In0 already exists, so the
    // converted route must take number 1.
    WriteSettings(
        "[Pressvane]\r\nNew Files Path=C:\\Old\\In\r\nAliasesIn=news;sport\r\nSummaryLengthIn=99\r\n"
        "[MoveFiles]\r\nIn0=/a\r\n");
    {
        SettingsReader reads(ini.Files(), File());
        RouteReader(reads, ini, dir.Folder(), false).ConvertOldConfiguration();
    }
    EXPECT_TRUE(Has("In1=C:\\Old\\In"));
    // The converted alias list is prefixed with QMUseDBFolderAlias, and SummaryLengthIn becomes
    // SummaryLength1.
    EXPECT_TRUE(Has("Aliases1=QMUseDBFolderAlias,news;sport"));
    EXPECT_TRUE(Has("SummaryLength1=99"));
    // The old path key is overwritten with a notice, not removed.
    EXPECT_TRUE(Has("New Files Path=You may delete this key, it will not be looked at or used.", "Pressvane"));
    const RouteList routes = Read();
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[1]->story.m_strAliases.front(), "QMUseDBFolderAlias");
    // The converted route reads with ProcessDatFiles set.
    EXPECT_TRUE(routes[1]->story.m_bProcessDatFiles);

    // Converted once: a second conversion leaves the routes alone.
    const std::string before = Settings();
    SettingsReader reads(ini.Files(), File());
    RouteReader(reads, ini, dir.Folder(), false).ConvertOldConfiguration();
    // The second conversion must leave the settings bytes identical.
    EXPECT_EQ(Settings(), before);
}

}  // namespace
}  // namespace pv
