/*
 * Checks ReadMainKeys and ReadLaterKeys against a real Pressvane.ini in a temporary working
 * folder. Out-of-range values are corrected and written back, words are normalised, obsolete keys
 * are marked, the optional copy path list is read and routes are reported. The fixture writes the
 * whole settings file, reads it through a SettingsReader, and reads values back through a fresh
 * ProfileFile to see what reached the file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/GlobalKeys.h"
#include "config/ProfileFile.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

class GlobalKeys : public ::testing::Test {
protected:
    // The settings file's folder must exist before any WriteWholeFile into it.
    GlobalKeys() { std::filesystem::create_directories(dir / "Pressvane"); }

    std::string File() const { return dir / "Pressvane/Pressvane.ini"; }
    std::string Value(const char* section, const char* key) {
        // A new ProfileFile on each call reads the file as it is now; "<missing>" marks a key that
        // is absent.
        return ProfileFile(ini.Files(), File()).GetString(section, key, "<missing>");
    }
    // Each call overwrites the whole file and starts from default ServiceOptions, but the
    // reporter, ini and routes carry over between calls within one test.
    ServiceOptions ReadWith(const std::string& settings) {
        test::WriteWholeFile(File(), settings);
        SettingsReader reads(ini.Files(), File());
        ServiceOptions options;
        ReadMainKeys(reads, ini, reporter, Startup(), options, routes);
        return options;
    }
    ServiceOptions ReadLaterWith(const std::string& settings) {
        test::WriteWholeFile(File(), settings);
        SettingsReader reads(ini.Files(), File());
        ServiceOptions options;
        // ReadLaterKeys takes the working folder instead of the reporter; it writes paths derived
        // from that folder, such as the ONHOLD entry checked below.
        ReadLaterKeys(reads, dir.Folder(), options);
        return options;
    }
    StartupOptions Startup() const {
        StartupOptions startup;
        startup.workingFolder = dir.Folder();
        return startup;
    }
    // Counts exact matches among every status line recorded so far, including lines from earlier
    // reads in the same test.
    int StatusCount(const std::string& line) const {
        const auto lines = reporter.StatusLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    test::TempDir dir;
    CIni ini;
    test::RecordingReporter reporter;
    RouteList routes;
};

TEST_F(GlobalKeys, LimitsAndWordsAreNormalisedAndWrittenBack) {
    const ServiceOptions s = ReadWith(
        "[Pressvane]\r\nDelay=0\r\nDisplay Lines=500\r\nThrottling Percentage=0\r\nLog=on\r\n"
        "CopyExtensions=WAV, MP3\r\nUse-Unicode-Conversions=true\r\n");
    EXPECT_EQ(s.relay.delaySeconds, 1);
    EXPECT_EQ(Value("Pressvane", "Delay"), "1");
    EXPECT_EQ(s.status.displayLines, 100);
    EXPECT_EQ(s.audio.throttlingPercentage, 1);
    EXPECT_TRUE(s.status.statusLog);
    // A yes/no word such as "on" is written back as "Yes". Extensions are lower-cased but keep
    // their list form in the file.
    EXPECT_EQ(Value("Pressvane", "Log"), "Yes");
    EXPECT_EQ(Value("Pressvane", "CopyExtensions"), "wav, mp3");
    EXPECT_EQ(s.stories.copyExtensions, (std::vector<std::string>{"wav", "mp3"}));
    EXPECT_TRUE(s.stories.useUnicodeConversions);
}

TEST_F(GlobalKeys, DelayAfterLogonIsCorrectedWithAStatusLine) {
    const struct {
        const char* written;
        int used;
        const char* message;
    } cases[] = {
        {"90", 60, "Delay After Logon In Seconds maximum value is 60 so it has been changed to 60."},
        {"1", 3, "Delay After Logon In Seconds minimum value is 3 so it has been changed to 3."},
        {"10", 10, nullptr},
    };
    for (const auto& c : cases) {
        // Each case gets its own CIni and reporter, so its status line is counted alone.
        CIni freshIni;
        test::RecordingReporter freshReporter;
        test::WriteWholeFile(File(), std::string("[Debug]\r\nDelay After Logon In Seconds=") + c.written + "\r\n");
        SettingsReader reads(freshIni.Files(), File());
        ServiceOptions s;
        ReadMainKeys(reads, freshIni, freshReporter, Startup(), s, routes);
        EXPECT_EQ(s.files.delayAfterLogonSeconds, c.used) << c.written;
        EXPECT_EQ(Value("Debug", "Delay After Logon In Seconds"), std::to_string(c.used));
        const auto lines = freshReporter.StatusLines();
        // When no message is expected, this counts empty lines and expects none.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.message ? c.message : ""), c.message ? 1 : 0);
    }
}

TEST_F(GlobalKeys, ObsoleteNoCopyExtensionsIsRetiredButNeverCreated) {
    // An absent obsolete key stays absent; a present one has its value replaced by the notice.
    ReadWith("[Pressvane]\r\n");
    EXPECT_EQ(Value("Pressvane", "NoCopyExtensions"), "<missing>");
    ReadWith("[Pressvane]\r\nNoCopyExtensions=doc\r\n");
    EXPECT_EQ(Value("Pressvane", "NoCopyExtensions"), "This key is no longer used and may be deleted.");
}

TEST_F(GlobalKeys, CopyPathListSkipsBlankLinesAndTakesTheTextAfterTheSemicolon) {
    std::filesystem::create_directories(dir / "system");
    // The lines mix Name;Folder entries with bare folders, Windows with Unix paths, CRLF with LF,
    // and include blank and space-only lines.
    test::WriteWholeFile(dir / "system/CusDir32.dat", "Sports;S:\\Sports\r\n\r\n   \r\nW:\\Weather\\\r\n/srv/traffic\n");
    const ServiceOptions s = ReadWith("");
    // The In folder under Pressvane comes first. Each listed folder gains a trailing separator in
    // its own style, and blank lines add nothing.
    EXPECT_EQ(s.stories.copyPaths, (std::vector<std::string>{dir.Folder() + "Pressvane/In", "S:\\Sports\\", "W:\\Weather\\",
                                                     "/srv/traffic/"}));
    EXPECT_EQ(StatusCount("\nFATAL ERROR!!!\nWe can't open the cusdir32.dat file at " + dir.Folder() +
                          "system/CusDir32.dat\n"),
              0);
}

// The list is optional: a missing one is said plainly; one that is there
// but cannot be read (here a folder in its place) is a fatal error.
TEST_F(GlobalKeys, MissingCopyPathListIsOnePlainLineAndAnUnreadableOneAFatalError) {
    const std::string listFile = dir.Folder() + "system/CusDir32.dat";
    const std::string fatal = "\nFATAL ERROR!!!\nWe can't open the cusdir32.dat file at " + listFile + "\n";
    // With no list file, only the default folder is used and only the plain line is reported.
    ServiceOptions s = ReadWith("");
    EXPECT_EQ(s.stories.copyPaths.size(), 1u);
    EXPECT_EQ(StatusCount(fatal), 0);
    EXPECT_EQ(StatusCount("No copy path list " + listFile +
                          " (optional). Each of its lines (Name;Folder) names a further folder whose files linked "
                          "from a story are copied with it; without it, only those under " +
                          dir.Folder() + "Pressvane/In are."),
              1);
    // A folder at the list's path exists but cannot be opened as a file, which is the fatal case.
    // The fatal count is cumulative, going from 0 to 1.
    std::filesystem::create_directories(dir / "system/CusDir32.dat");
    s = ReadWith("");
    EXPECT_EQ(s.stories.copyPaths.size(), 1u);
    EXPECT_EQ(StatusCount(fatal), 1);
}

TEST_F(GlobalKeys, RelayRouteWithoutOutputIsReported) {
    // Neither route names an output, yet only the one with ProcessDatFiles0=No is reported.
    ReadWith("[MoveFiles]\r\nIn0=/news/in\r\nProcessDatFiles0=No\r\nIn1=/news/stories\r\nProcessDatFiles1=Yes\r\n");
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(StatusCount("The route for /news/in has no output folder; files arriving there are left in place."), 1);
    EXPECT_EQ(StatusCount("The route for /news/stories has no output folder; files arriving there are left in place."),
              0);
}

TEST_F(GlobalKeys, LaterKeysNormalisePublishOrderAndRetryDelay) {
    const ServiceOptions s =
        ReadLaterWith("[Pressvane]\r\nPublishOrder=newest\r\n[Alias Retry]\r\nAlias Retry Delay In Seconds=-5\r\n");
    // PublishOrder words are matched regardless of case and written back capitalised; a negative
    // retry delay becomes 0 ms.
    EXPECT_EQ(s.relay.publishOrder, PublishOrder::newestFirst);
    EXPECT_EQ(Value("Pressvane", "PublishOrder"), "Newest");
    EXPECT_EQ(s.stories.aliasRetryDelayMs, 0);
    // An unknown word falls back to the listing order and is written back as "OS".
    EXPECT_EQ(ReadLaterWith("[Pressvane]\r\nPublishOrder=junk\r\n").relay.publishOrder, PublishOrder::listing);
    EXPECT_EQ(Value("Pressvane", "PublishOrder"), "OS");
    // ReadLaterKeys also writes the PINWELL path under ONHOLD as the working folder followed by
    // "pinwell/".
    EXPECT_EQ(Value("ONHOLD", "PINWELL-path"), dir.Folder() + "pinwell/");
}

}  // namespace
}  // namespace pv
