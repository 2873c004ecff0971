// GCC 12 sees std::regex's matcher as maybe uninitialized in sanitizer
// builds (a known false warning inside <regex>).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fixture giving each test its own working folder (work) and a separate scratch folder for
// captured output and the runtime directory, so no run sees another test's files.
class ServiceRun : public ::testing::Test {
protected:
    // Builds argv as the binary, then "/PATH=" naming the working folder, then the options in
    // order; {"Once","EasyExit","/M"} gives [bin, "/PATH=<work>", "Once", "EasyExit", "/M"].
    std::vector<std::string> Command(std::vector<std::string> options) const {
        std::vector<std::string> argv{PRESSVANE_BIN, "/PATH=" + work.Folder()};
        argv.insert(argv.end(), options.begin(), options.end());
        return argv;
    }
    // Starts the service with its output captured in scratch/output and waits up to 60 seconds;
    // tests compare the result with exit codes 0 and 2. A distinct output name keeps a second run
    // in one test from overwriting the first run's text.
    int RunToEnd(std::vector<std::string> options, const std::string& output = "out.txt") {
        test::ChildProcess child(Command(std::move(options)), scratch / output, Environment());
        return child.Wait(60s);
    }
    // Every run in a test gets the same PRESSVANE_RUNTIME_DIR, so two starts meet the same
    // per-user lock; giving a run a different folder avoids it.
    std::vector<std::string> Environment() const { return {"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()}; }
    std::string Settings() const { return test::ReadWholeFile(work / "Pressvane/Pressvane.ini"); }
    // Returns the first INLOG file whose name ends in ".STSIN.log", or empty when there is none;
    // directory order is unspecified, so this relies on a test producing only one such file.
    std::string TodaysStatusLog() const {
        for (const auto& entry : fs::directory_iterator(work / "Pressvane/INLOG"))
            if (entry.path().string().ends_with(".STSIN.log")) return test::ReadWholeFile(entry.path());
        return {};
    }
    // Counts non-overlapping matches, since each match skips its whole length: "\r\n\r\n" holds
    // "\r\n" twice, and "aaa" holds "aa" once.
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    }

    test::TempDir work;
    test::TempDir scratch;
};

TEST_F(ServiceRun, FirstStartInAnEmptyFolderWritesEverySettingAndASecondChangesNothing) {
    // ASSERT rather than EXPECT, so the settings checks are skipped when the run itself failed.
    ASSERT_EQ(RunToEnd({"Once", "EasyExit", "/M"}), 0);
    EXPECT_TRUE(fs::is_directory(work / "Temp"));
    EXPECT_TRUE(fs::is_directory(work / "Pressvane/INLOG"));
    const std::string first = Settings();
    const std::string in0 = "In0=" + work.Folder() + "Pressvane/In/";
    // Each line must appear followed by CRLF; it may appear anywhere, so order is not checked.
    for (const std::string& line : std::vector<std::string>{
             "[Pressvane]", "Minimize To System Tray=Yes", "LinesToIgnoreOnTopOfStory=0",
             "Replace Spaces With In Dashes Output Names=Yes", "TraceLogFilename=", "TraceLogFtpFile=No",
             "TraceLogFtpClient=No", "Delay=5", "Display Lines=20", "Lock Retry Delay Seconds=5",
             "Lock Max Time Out Minutes=240", "Lock Max InUse Age Minutes=60", "Throttling Percentage=50", "Log=No",
             "BackupOutputFiles=Yes", "Use-Unicode-Conversions=No", "Transfer All Links=No",
             "CopyExtensions=wav,mp2,mp3,jpg,bmp,wma,wmv", "DefaultPlayPath=W:\\Audio", "PublishOrder=OS",
             "CompressionBatchFilePath=" + work.Folder() + "Pressvane/BatFiles/",
             "UpdateDateTimeForUncDestinations=No", "[HeartBeat]", "Enable=No",
             "Filename=C:\\Temp\\PressvaneHeartBeat.txt", "MaxFileSizeInBytes=5000", "[KickOff]",
             "Delay-In-Seconds=0", "Timeout-In-Seconds=30", "Fatal-Error-Timeout-In-Minutes=30", "[Debug]",
             "Log FTP logons=No", "Delay After Logon In Seconds Range=The range of the Delay After Logon is 3 - 60",
             "Delay After Logon In Seconds=3", "Debug Email Enable=No", "[FTP]",
             "Seconds Delay Between FTP Commands=1", "[Cart chunk]", "SaveEntireCartDataToTag-vers6-and-higher=No",
             "convert-cart-to-chunk=No", "TargetName-from-CART=CUTID", "[ONHOLD]", "Put-Retries-On-Hold=Yes",
             "Warn-via-PINWELL=Yes", "Warn-Via-Email=No", "Email-Delays=No", "DelayTimeout=Yes",
             "[Alias Retry]", "Alias Retry Count=0", "Alias Retry Delay In Seconds=120", "[MoveFiles]", in0,
             "Out0=", "ProcessDatFiles0=Yes", "ProcessTxtFiles0=No", "Aliases0=", "SummaryLineOffset0=0",
             "SummaryOffset0=0", "SummaryLength0=150", "SummaryMinAdditionalSentenceLength0=40",
             "SummaryMaxAdditionalSentenceLength0=40", "LinkExtsForLine1_0=jpg,bmp",
             "LinkExtsForLine2_0=wav,wma,mp2,mp3", "LinkExtsForLine3_0=wmv", "PostFatalErrorsToPINWELL0=Yes",
             "PostFatalErrorsToMAILCHUTE0=Yes", "MAILCHUTEAddress0=NoAddressSpecifiedInIniFile", "UniqueFile0=No",
             "MakeSurePathsExist0=Yes", "LockOutputFolders0=Yes", "PrefixCharCount0=0", "MinFileSize0=100",
             "AudioFormat0=1", "AudioBitrate0=0", "AudioRatio0=1", "WMAProfileName0=", "Send Receipt Via Pinwell0=No",
             "LockSampleOnDecode0=No", "LockSampleRate0=22050", "Abort-Failed-In-Out-Files0=No",
             "Delete-Failed-In-Out-Files0=No", "ID3-Tag-Mp3-Files0=No", "Use-Tmp-Filename-During-Copy0=No",
             "Dont Recompress MP3 Files0=No", "Change Spaces To Underscores In Filenames0=No",
             "Disable Dest Size Checking For FTP Files0=No", "ScanTwice0=Yes", "SendReceiptViaPinwell0=No"})
        EXPECT_NE(first.find(line + "\r\n"), std::string::npos) << line;
    // Keys that a first start must not write.
    EXPECT_EQ(first.find("ExecuteBatsAfterMove0"), std::string::npos);
    EXPECT_EQ(first.find("QM_No_Dir_Specified"), std::string::npos);
    EXPECT_EQ(first.find("NoCopyExtensions"), std::string::npos);
    // Masking with perms::all keeps only permission bits: owner read and write, nothing for group
    // or others.
    EXPECT_EQ(fs::status(work / "Pressvane/Pressvane.ini").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A second start on the written file must leave it byte for byte unchanged.
    ASSERT_EQ(RunToEnd({"Once", "EasyExit", "/M"}), 0);
    EXPECT_EQ(Settings(), first);
}

TEST_F(ServiceRun, StatusLogHoldsStampedCheckingLinesWithCrLf) {
    fs::create_directories(work / "Pressvane");
    // "on" is not the "Yes" spelling the written settings use.
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", "[Pressvane]\r\nLog=on\r\n");
    ASSERT_EQ(RunToEnd({"Once", "EasyExit", "/M"}), 0);
    // The value is written back normalized to "Yes".
    EXPECT_NE(Settings().find("Log=Yes\r\n"), std::string::npos);
    const std::string log = TodaysStatusLog();
    // Matches e.g. "07:05:09 PM  03/09/2026  Checking.\r\n": 12-hour time with AM/PM, two spaces
    // before the date and before the text.
    const std::regex checking(R"((0[1-9]|1[0-2]):[0-5]\d:[0-5]\d (AM|PM)  \d\d/\d\d/\d{4}  Checking\.\r\n)");
    EXPECT_TRUE(std::regex_search(log, checking)) << log;
    // Equal counts mean every LF is part of a CRLF, so no bare line end is logged.
    EXPECT_EQ(Count(log, "\n"), Count(log, "\r\n"));
    EXPECT_EQ(Count(log, "Waiting."), 0);  // shown, not logged
}

TEST_F(ServiceRun, TwiceWithNoDelayMakesExactlyTwoPasses) {
    fs::create_directories(work / "Pressvane");
    // Delay=600 would leave ten minutes between passes, far beyond the 60 second wait.
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", "[Pressvane]\r\nLog=Yes\r\nDelay=600\r\n");
    // NoDelay lets both passes of Twice run back to back within that limit.
    ASSERT_EQ(RunToEnd({"Twice", "NoDelay", "EasyExit", "/M"}), 0);
    EXPECT_EQ(Count(TodaysStatusLog(), "Checking."), 2);
}

TEST_F(ServiceRun, SecondStartAsksTheFirstToShowAndLeaves) {
    test::ChildProcess first(Command({"EasyExit"}), scratch / "first.txt", Environment());
    // The second start waits until the first has printed "Waiting.", i.e. is running and idle.
    ASSERT_TRUE(test::WaitForText(scratch / "first.txt", "Waiting.", 30s));
    EXPECT_EQ(RunToEnd({"EasyExit"}, "second.txt"), 0);
    EXPECT_TRUE(test::WaitForText(scratch / "first.txt", "asked this one to show itself", 10s));
    // The second start prints nothing at all; its only effect is on the first.
    EXPECT_EQ(test::ReadWholeFile(scratch / "second.txt"), "");

    // SIGTERM must end the first instance with exit code 0.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30s), 0);
}

// Another user's start (here: another runtime folder, so the per-user lock
// does not meet the first) on a folder a service already serves is refused,
// "/M" or not; the folder's lock goes with the process that held it, so
// after a kill -9 the next start serves the folder.
TEST_F(ServiceRun, ASecondServiceOnTheSameWorkingFolderIsRefusedWhoeverStartedTheFirst) {
    test::TempDir otherUser;
    const std::vector<std::string> otherEnvironment{"PRESSVANE_RUNTIME_DIR=" + otherUser.Path().string()};
    test::ChildProcess first(Command({"EasyExit"}), scratch / "first.txt", Environment());
    ASSERT_TRUE(test::WaitForText(scratch / "first.txt", "Waiting.", 30s));
    const std::string refusal = "pressvane: The working folder " + work.Folder() +
                                " is already served by a running service (process ";
    // Both option sets are refused the same way, with and without "/M"; each reuses second.txt.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"Once", "EasyExit"}, std::vector<std::string>{"Once", "EasyExit", "/M"}}) {
        test::ChildProcess second(Command(options), scratch / "second.txt", otherEnvironment);
        // Exit code 2 is the refusal, as for a missing working folder.
        EXPECT_EQ(second.Wait(30s), 2);
        const std::string said = test::ReadWholeFile(scratch / "second.txt");
        // rfind(refusal, 0) == 0 means the output begins with the refusal text.
        EXPECT_EQ(said.rfind(refusal, 0), 0u) << said;
        EXPECT_NE(said.find("so none was started."), std::string::npos) << said;
        EXPECT_EQ(said.find("Checking."), std::string::npos) << said;
    }
    // Refused starts must not disturb the running instance's record.
    EXPECT_EQ(Count(test::ReadWholeFile(scratch / "first.txt"), "Unable to keep the record"), 0);

    // SIGKILL gives the first instance no chance to clean up its lock.
    first.Signal(SIGKILL);
    first.Wait(30s);
    // The lock file stays behind, yet the next start below must serve the folder, so the lock's
    // existence alone does not refuse a start.
    EXPECT_TRUE(fs::exists(work / "Pressvane/.pvinstance.lock"));
    ASSERT_EQ(RunToEnd({"Once", "EasyExit", "/M"}, "after.txt"), 0);
    const std::string after = test::ReadWholeFile(scratch / "after.txt");
    EXPECT_NE(after.find("Checking."), std::string::npos) << after;
    EXPECT_EQ(after.find("already served"), std::string::npos) << after;
}

TEST_F(ServiceRun, GarbageSettingsFileStillGivesAWorkingService) {
    fs::create_directories(work / "Pressvane");
    // An unclosed section header, a non-numeric Delay, an empty key and value, and a bare "[".
    std::string garbage = "[Pressvane\r\nDelay=abc\r\n=\r\n[\r\n";
    // Every byte value from 0 to 255, NUL included.
    for (int i = 0; i < 256; ++i) garbage += static_cast<char>(i);
    // A 100000-character line, then a negative Display Lines value.
    garbage += std::string(100000, 'x') + "\r\nDisplay Lines=-5\r\n";
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", garbage);
    // The service must still exit with 0 and run a pass.
    ASSERT_EQ(RunToEnd({"Once", "EasyExit", "/M"}), 0);
    EXPECT_NE(test::ReadWholeFile(scratch / "out.txt").find("Checking."), std::string::npos);
}

}  // namespace
}  // namespace pv
