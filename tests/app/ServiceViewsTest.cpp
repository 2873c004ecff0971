#include <gtest/gtest.h>

#include <cstdio>

#include "app/ConsolePrinter.h"
#include "app/ManagerStatus.h"
#include "app/PressvaneDlg.h"
#include "notify/ProgressHub.h"
#include "notify/ServiceReporter.h"
#include "notify/StatusBoard.h"
#include "notify/TimeStamp.h"
#include "platform/FileSystem.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

namespace pv {
namespace {

std::string ReadBack(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The status board and the console are two views of one service: both show
// every status line, in the order reported, the console with "\n" line ends.
TEST(ServiceViews, TheConsoleAndTheStatusBoardShowTheSameLines) {
    test::FakeClock clock{std::chrono::system_clock::from_time_t(platform::Clock::MakeLocalTime(2026, 12, 9, 14, 37, 5))};
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsolePrinter console(out);
    // As the service has it: the console from the start, the board once the
    // settings are read.
    ProgressHub progress(clock, EarlyLines::held);
    ServiceReporter reporter(progress);
    progress.AddObserver(console);

    reporter.Report(PassStarted{});
    reporter.Report(FileFound{"in/", "in/story.txt", "story.txt", 11, 0});
    TraceLog trace(clock);
    StatusBoard board(clock, trace, {});
    progress.HandOnHeld(board, trace);
    reporter.Report(FatalError{"Improperly formatted path: ftp://h/x Should be PATH|ID|PASSWORD|."});
    reporter.Status("Waiting for access to dest folder out/", true);
    const std::string stamp = "02:37:05 PM  12/09/2026  ";
    EXPECT_EQ(ReadBack(out), stamp + "Checking.\n" + stamp + "Copying in/story.txt FileSize: 11.\n" + stamp +
                                 "\nFATAL ERROR!!!\nImproperly formatted path: ftp://h/x Should be PATH|ID|PASSWORD|.\n\n" +
                                 stamp + "Waiting for access to dest folder out/\n");
    EXPECT_EQ(WithoutCarriageReturns(board.DisplayText()), ReadBack(out));

    // A console that goes away first is taken off the service's views.
    progress.RemoveObserver(console);
    reporter.Status("board only", false);
    EXPECT_EQ(ReadBack(out).find("board only"), std::string::npos);
    EXPECT_NE(board.DisplayText().find("board only"), std::string::npos);
    std::fclose(out);
}

// A relayed file's lines go out together, when the line that ends the group
// comes (or the service is about to wait): the console writes each group
// once, as the terminal or journal shows it, and holds nothing beyond it.
TEST(ServiceViews, TheConsoleWritesARelayedFilesLinesTogether) {
    const std::string stamp = StatusTimeStamp(0);
    for (const bool journal : {false, true}) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ConsolePrinter console(out, journal);
        const auto report = [&](const ProgressEvent& event) { console.OnProgress(event, StatusPrinter().Print(event, 0)); };
        report(StatusNote{"Transferring a.txt to  containing slug .", true});
        report(FileFound{"in/", "in/a.txt", "a.txt", 5, 0});
        report(OutputStarted{"out/a.txt", 5});
        report(OutputDelivered{"out/a.txt", 5});
        EXPECT_EQ(ReadBack(out), "") << "journal " << journal;
        report(StatusNote{"Deleting in/a.txt."});
        const std::string lead = journal ? "<6>" : "";
        const std::string group = lead + stamp + "Transferring a.txt to  containing slug .\n" + lead + stamp + "Copying in/a.txt FileSize: 5.\n" + lead + stamp +
                                  "to out/a.txt FileSize: 5.\n" + lead + stamp + "Success: Output FileSize: 5.\n" +
                                  lead + stamp + "Deleting in/a.txt.\n";
        EXPECT_EQ(ReadBack(out), group) << "journal " << journal;
        // Whoever waits flushes first: a group cut short by a wait is out.
        report(FileFound{"in/", "in/b.txt", "b.txt", 7, 0});
        console.Flush();
        EXPECT_EQ(ReadBack(out), group + lead + stamp + "Copying in/b.txt FileSize: 7.\n") << "journal " << journal;
        std::fclose(out);
    }
}

// Under systemd every line the journal takes on its own starts with its
// syslog priority: fatal errors "err", failed outputs and failures tried
// again "warning"; each status text is one entry, and none is empty.
TEST(ServiceViews, TheConsoleGivesTheJournalEachLinesPriority) {
    const std::string stamp = StatusTimeStamp(0);
    const struct {
        ProgressEvent event;
        std::string printed;
    } cases[] = {
        {FatalError{"Improperly formatted path."}, "<3>" + stamp + "FATAL ERROR!!! | Improperly formatted path.\n"},
        {AliasFailed{"News", "vote", "Cannot rename a to b.", "denied"},
         "<3>" + stamp + "FATAL ERROR!!! | Cannot rename a to b. | denied\n"},
        {OutputFailed{OutputStep::makeFolder, "out/", "denied", "a.txt", ""},
         "<4>" + stamp + "Unable to make the output folder out/. denied\n"},
        {FileFound{"in/", "in/a.txt", "a.txt", 5, 0}, "<6>" + stamp + "Copying in/a.txt FileSize: 5.\n"},
        {StatusNote{"two\r\n\r\n lines"}, "<6>" + stamp + "two |  lines\n"},
        {StatusNote{"Can't lock dest folder out/.", true, true}, "<4>" + stamp + "Can't lock dest folder out/.\n"},
        {StatusNote{"\r\n \n"}, ""},
    };
    for (const auto& c : cases) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ConsolePrinter journal(out, true);
        journal.OnProgress(c.event, StatusPrinter().Print(c.event, 0));
        journal.Flush();  // a found file's line waits for the rest of its group
        EXPECT_EQ(ReadBack(out), c.printed);
        std::fclose(out);
    }
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsolePrinter terminal(out);
    terminal.OnProgress(FatalError{"x"}, StatusPrinter().Print(FatalError{"x"}, 0));
    EXPECT_EQ(ReadBack(out).find('<'), std::string::npos) << "a terminal gets no priorities";
    std::fclose(out);
}

// The window's minimise-to-tray box is written back as "Yes" or "No", and
// the rest of the settings file stays as it was.
TEST(ServiceViews, TheMinimiseToTrayChoiceIsWrittenBack) {
    test::TempDir dir;
    platform::HostFiles().MakeDirs(dir / "Pressvane");
    const std::string settings = dir / "Pressvane/Pressvane.ini";
    test::WriteWholeFile(settings, "[Pressvane]\r\nMinimize To System Tray=Yes\r\nDelay=7\r\n");
    test::FakeClock clock;
    StartupOptions options;
    options.workingFolder = dir.Folder();
    CPressvaneDlg service(options, clock);
    EXPECT_EQ(service.OpenFtpConnections(), 0);
    service.WriteMinimizeToSystemTray(false);
    EXPECT_EQ(test::ReadWholeFile(settings), "[Pressvane]\r\nMinimize To System Tray=No\r\nDelay=7\r\n");
    EXPECT_FALSE(service.MinimizeToSystemTray());
    service.WriteMinimizeToSystemTray(true);
    EXPECT_EQ(test::ReadWholeFile(settings), "[Pressvane]\r\nMinimize To System Tray=Yes\r\nDelay=7\r\n");
}

// The manager's status line follows a file to its output and shows how far
// long work on it got, then moves on.
TEST(ServiceViews, TheManagersStatusShowsHowFarLongWorkGot) {
    test::FakeClock clock;
    std::vector<std::string> sent;
    ManagerStatus status(clock, [] { return 60; }, [&](const std::string& state) { sent.push_back(state); });
    const ProgressEvent events[] = {
        PassStarted{},
        FileFound{"in/", "in/news.mp3", "news.mp3", 1000, 0},
        OutputStarted{"ftp://host/drop/news.mp3", 1000},
        WorkProgress{"Uploading news.mp3", 400, 1000, 5000},
        WorkProgress{"Uploading news.mp3", 400, -1, 10000},
        OutputDelivered{"ftp://host/drop/news.mp3", 1000},
    };
    for (const ProgressEvent& event : events) status.OnProgress(event, StatusLine{});
    const std::vector<std::string> expected{"STATUS=checking", "STATUS=relaying news.mp3",
                                            "STATUS=relaying news.mp3 to ftp://host/drop/news.mp3",
                                            "STATUS=relaying news.mp3 to ftp://host/drop/news.mp3 40%",
                                            "STATUS=relaying news.mp3 to ftp://host/drop/news.mp3", "STATUS=checking"};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace pv
