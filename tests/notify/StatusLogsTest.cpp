/*
 * Tests StatusBoard, TraceLog and DebugFiles against a fake clock set to a fixed local time. The
 * board stamps each status line with a 12-hour time and the date and keeps it in a ring for
 * display. It queues lines flagged for logging until Refresh writes them to a daily status log,
 * and it passes lines to the trace log. The trace log writes each line, with a time prefix, to a
 * file for the current ten-minute slot, named from its configured name. Tests read the files back
 * to check names, line ends, size limits and thread safety.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "notify/DebugFiles.h"
#include "notify/StatusBoard.h"
#include "notify/TraceLog.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

namespace pv {
namespace {

// Builds the time from local calendar fields, so the expected stamps match in any time zone.
std::chrono::system_clock::time_point LocalTimePoint(int year, int month, int day, int hour, int minute, int second) {
    return std::chrono::system_clock::from_time_t(platform::Clock::MakeLocalTime(year, month, day, hour, minute, second));
}

class StatusLogs : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakeClock clock{LocalTimePoint(2026, 12, 9, 14, 37, 5)};
    TraceLog trace{clock};
    StatusBoard board{clock, trace, {}};
};

TEST_F(StatusLogs, StatusLineIsStampedAndTheFirstLineGoesToIndexZero) {
    board.AddStatusLine("Checking.", true);
    EXPECT_EQ(board.WriteIndex(), 0);
    EXPECT_EQ(board.DisplayText(), "02:37:05 PM  12/09/2026  Checking.\r\n");
}

TEST_F(StatusLogs, DisplayShowsTheLastLinesOldestFirstUpToDisplayLines) {
    StatusBoard board{clock, trace, {.displayLines = 3}};
    for (int i = 0; i < 150; ++i) board.AddStatusLine("line " + std::to_string(i), false);
    const std::string stamp = "02:37:05 PM  12/09/2026  ";
    EXPECT_EQ(board.DisplayText(), stamp + "line 147\r\n" + stamp + "line 148\r\n" + stamp + "line 149\r\n");
}

// A limit above the ring is cut to the 100 lines the ring holds, and a negative limit shows
// nothing.
TEST_F(StatusLogs, DisplayLinesAreClampedToTheRing) {
    StatusBoard wide{clock, trace, {.displayLines = 5000}};
    for (int i = 0; i < 120; ++i) wide.AddStatusLine("x", false);
    size_t lines = 0;
    for (size_t at = 0; (at = wide.DisplayText().find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 100u);
    StatusBoard none{clock, trace, {.displayLines = -4}};
    none.AddStatusLine("y", false);
    EXPECT_EQ(none.DisplayText(), "");
}

// Only lines flagged true reach the log file named for the date, and an embedded LF is written as
// CR LF. Refresh returns true only when there was something new.
TEST_F(StatusLogs, StatusLogGetsCrLfLinesOnlyWhenAskedAndOn) {
    StatusBoard board{clock, trace, {.statusLog = true, .statusLogFolder = dir.Folder()}};
    board.AddStatusLine("Checking.", true);
    board.AddStatusLine("Waiting. Version", false);
    board.AddStatusLine("two\nlines", true);
    EXPECT_TRUE(board.Refresh());
    EXPECT_FALSE(board.Refresh());  // nothing changed since
    EXPECT_EQ(test::ReadWholeFile(dir / "12-09-2026.STSIN.log"),
              "02:37:05 PM  12/09/2026  Checking.\r\n02:37:05 PM  12/09/2026  two\r\nlines\r\n");
}

// 131 flagged lines are queued while the folder is absent, but only the ring's last 100 survive.
// Lines n0 to n30 are lost, and n31 to n130 are written once, in order.
TEST_F(StatusLogs, BacklogBeyondTheRingIsWrittenOnceInOrder) {
    StatusBoard board{clock, trace, {.statusLog = true, .statusLogFolder = dir.Folder() + "missing/"}};
    for (int i = 0; i < 130; ++i) board.AddStatusLine("n" + std::to_string(i), true);
    board.Refresh();  // folder missing: lines stay queued
    std::filesystem::create_directory(dir / "missing");
    board.AddStatusLine("n130", true);
    board.Refresh();
    const std::string log = test::ReadWholeFile(dir / "missing/12-09-2026.STSIN.log");
    EXPECT_EQ(log.find("n30\r\n"), std::string::npos);
    const size_t first = log.find("n31\r\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, log.find("n130\r\n"));
    EXPECT_EQ(log.find("n31\r\n", first + 1), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 100);
}

// The board writes the last 40 characters of its display over the start of the heartbeat file. The
// other 260 bytes of the longer earlier text are left in place.
TEST_F(StatusLogs, HeartbeatKeepsTheTailOfALongerPreviousText) {
    test::WriteWholeFile(dir / "hb.txt", std::string(300, '#'));
    StatusBoard board{clock, trace, {.heartbeat = {true, dir / "hb.txt", 40}}};
    board.AddStatusLine("first", false);
    board.AddStatusLine("second", false);
    board.Refresh();
    const std::string display = board.DisplayText();
    const std::string heartbeat = test::ReadWholeFile(dir / "hb.txt");
    EXPECT_EQ(heartbeat.substr(0, 40), display.substr(display.size() - 40));
    EXPECT_EQ(heartbeat.substr(40), std::string(260, '#'));
}

// 14:37 falls in the slot that starts at 14:30, hence the "14_30_" prefix. A line that already
// ends in CR LF gets no second one.
TEST_F(StatusLogs, TraceGoesToTheTenMinuteSlotWithOneLineEnd) {
    TraceLog trace{clock, {dir / "trace.txt"}};
    StatusBoard board{clock, trace, {}};
    board.AddStatusLine("ends with break\r\n", false);
    trace.Write("plain");
    EXPECT_EQ(test::ReadWholeFile(dir / "14_30_trace.txt"),
              "14:37:05: 02:37:05 PM  12/09/2026  ends with break\r\n14:37:05: plain\r\n");
}

TEST_F(StatusLogs, NothingIsTracedWithoutAFileName) {
    // The trace name is empty while both trace switches are on. The status log is on but has no
    // folder, yet nothing may appear in the temporary folder.
    TraceLog trace{clock, {"", true, true}};
    StatusBoard board{clock, trace, {.statusLog = true}};
    board.AddStatusLine("shown only", true);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_NE(board.DisplayText().find("shown only"), std::string::npos);
}

// The slot file stays open between lines; a file taken away or put in its
// place meanwhile gets the next line, as it would if each line opened it.
TEST_F(StatusLogs, TheNextTraceLineGoesToTheFileNowAtTheSlotName) {
    const struct {
        const char* what;
        void (*change)(const test::TempDir& dir, const std::string& slot);
        const char* expected;
    } cases[] = {
        {"removed", [](const test::TempDir&, const std::string& slot) { std::filesystem::remove(slot); },
         "14:37:05: two\r\n"},
        {"replaced",
         [](const test::TempDir& dir, const std::string& slot) {
             test::WriteWholeFile(dir / "other.txt", "x\r\n");
             std::filesystem::rename(dir / "other.txt", slot);
         },
         "x\r\n14:37:05: two\r\n"},
        {"left alone", [](const test::TempDir&, const std::string&) {}, "14:37:05: one\r\n14:37:05: two\r\n"},
    };
    TraceLog slotTrace{clock, {dir / "trace.txt"}};
    for (const auto& c : cases) {
        const std::string slot = dir / "14_30_trace.txt";
        // Removing the slot first gives each case a fresh file, even though the same TraceLog
        // object keeps running.
        std::filesystem::remove(slot);
        slotTrace.Write("one");
        c.change(dir, slot);
        slotTrace.Write("two");
        EXPECT_EQ(test::ReadWholeFile(slot), c.expected) << c.what;
    }
}

TEST_F(StatusLogs, TraceSizeLimitFollowsTheFtpSwitches) {
    // The base limit is 1,000,000 bytes. The file switch multiplies it by 100 and the client
    // switch by 2, so with both on it is 200,000,000.
    const struct { bool file, client; int64_t limit; } cases[] = {
        {false, false, 1000000}, {true, false, 100000000}, {false, true, 2000000}, {true, true, 200000000}};
    for (const auto& c : cases) {
        const TraceLog trace{clock, {"t.txt", c.file, c.client}};
        EXPECT_EQ(trace.SizeLimit(), c.limit);
        EXPECT_EQ(trace.FtpFileTraceName(), c.file ? "t.txt" : "");
        EXPECT_EQ(trace.FtpClientTraceName(), c.client ? "t.txt" : "");
    }
}

// A slot file already at the 1,000,000-byte default limit is cut to its first 500,000 bytes before
// the new line is appended. The marker at index 10 shows the head was kept, and no second file is
// left.
TEST_F(StatusLogs, FullTraceFileKeepsItsFirstHalf) {
    TraceLog trace{clock, {dir / "trace.txt"}};
    std::string big(1000000, 'a');
    big[10] = 'M';
    test::WriteWholeFile(dir / "14_30_trace.txt", big);
    trace.Write("after");
    const std::string now = test::ReadWholeFile(dir / "14_30_trace.txt");
    EXPECT_EQ(now.size(), 500000u + std::string("14:37:05: after\r\n").size());
    EXPECT_EQ(now[10], 'M');
    EXPECT_FALSE(std::filesystem::exists(dir / "14_30_trace.txt2"));
}

TEST_F(StatusLogs, ScopesIndentFourBlanksPerLevel) {
    TraceLog trace{clock, {dir / "trace.txt"}};
    {
        // Each scope writes "name starting." when it is built and "name." when it is destroyed,
        // indented four blanks per level. Destruction in reverse order closes the inner scope
        // first.
        TraceScope outer(trace, "Outer");
        TraceScope inner(trace, "Inner");
    }
    EXPECT_EQ(test::ReadWholeFile(dir / "14_30_trace.txt"),
              "14:37:05: Outer starting.\r\n14:37:05:     Inner starting.\r\n14:37:05:     Inner.\r\n"
              "14:37:05: Outer.\r\n");
}

TEST_F(StatusLogs, TwoThreadsAddingLinesLoseNothing) {
    // The ring holds 100 lines, enough for both threads' 80, so every logged line must reach the
    // file.
    StatusBoard board{clock, trace, {.displayLines = 100, .statusLog = true, .statusLogFolder = dir.Folder()}};
    auto writer = [&](char tag) {
        for (int i = 0; i < 40; ++i) board.AddStatusLine(std::string(1, tag) + std::to_string(i), true);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    board.Refresh();
    const std::string log = test::ReadWholeFile(dir / "12-09-2026.STSIN.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 80);
}

TEST_F(StatusLogs, DebugFileIsNamedByTheTime) {
    DebugFiles debug(clock, platform::HostFiles(), dir.Folder());
    // The file is named from the clock's local time, and its LF is written as CR LF. Write returns
    // the full path.
    const std::string name = debug.Write("a\nb");
    EXPECT_EQ(name, dir / "Debug 12-09-2026 14_37_05.txt");
    EXPECT_EQ(test::ReadWholeFile(name), "a\r\nb");
}

}  // namespace
}  // namespace pv
