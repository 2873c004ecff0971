/*
 * Checks, through tables of events and expected results, that StatusPrinter::Print turns each kind
 * of ProgressEvent into a fixed status text and a flag for whether that text goes to the status
 * log. It also checks the stamped form, which puts the local time and date before the text and
 * writes every line end as "\r\n". Each row is printed and compared in full, so a change to the
 * wording of any one event kind shows up as a failing row that names its expected text.
 */
#include <gtest/gtest.h>

#include "notify/StatusPrinter.h"
#include "platform/Clock.h"

namespace pv {
namespace {

// The words every typed event had as a finished status line before it had a
// type of its own; the status and trace logs compare them byte for byte.
TEST(StatusPrinter, EveryEventKeepsItsStatusLineAndLogFlag) {
    // Each row pairs an event with the unstamped text and status-log flag Print must give for it.
    // The rows also pin some conversions: an OutputStarted size of -1 prints as 0, sizes of
    // 5000000000 print in full, and an AliasPublished time of 3725 seconds prints as 01:02:05
    // (3600 + 2·60 + 5).
    const struct {
        ProgressEvent event;
        const char* text;
        // False only for the quiet StatusNote and both PassEnded rows: those lines are shown but
        // kept out of the status log.
        bool toStatusLog;
    } cases[] = {
        {StatusNote{"Searching directory Bad/ for any files to transfer.", false},
         "Searching directory Bad/ for any files to transfer.", false},
        {StatusNote{"Making directories.", true}, "Making directories.", true},
        {PassStarted{}, "Checking.", true},
        {FileFound{"Bad/", "Bad/b.txt", "b.txt", 3, 1765286400}, "Copying Bad/b.txt FileSize: 3.", true},
        {FileFound{"ftp://127.0.0.1:2121/in/", "ftp://127.0.0.1:2121/in/big.wav", "big.wav", 5000000000ULL, 0},
         "Copying ftp://127.0.0.1:2121/in/big.wav FileSize: 5000000000.", true},
        {OutputStarted{"Uniq/00042n.txt", 8}, "to Uniq/00042n.txt FileSize: 8.", true},
        {OutputStarted{"Outbox/gone.txt", -1}, "to Outbox/gone.txt FileSize: 0.", true},
        {OutputDelivered{"Outbox/b.txt", 12345}, "Success: Output FileSize: 12345.", true},
        {OutputDelivered{"ftp://127.0.0.1:2121/out/big.wav", 5000000000LL}, "Success: Output FileSize: 5000000000.",
         true},
        // A file relayed as it came, and a converted one.
        {OutputFailed{OutputStep::copy, "blocker/y/up.txt", "cannot create blocker/y/x.part: Not a directory",
                      "up.txt", "FtpIn/up.txt"},
         "Unable to transfer file up.txt.\nSource File: FtpIn/up.txt"
         "\nDestination File: blocker/y/up.txt. cannot create blocker/y/x.part: Not a directory",
         true},
        {OutputFailed{OutputStep::copy, "out/up.mp3", "cannot copy t/up.mp3 to out/x.part: No space left on device",
                      "up.wav", "t/up.mp3", true},
         "Unable to transfer attached file up.wav.\nCopy of compressed output file failed.\nSource File: t/up.mp3"
         "\nDestination File: out/up.mp3. cannot copy t/up.mp3 to out/x.part: No space left on device",
         true},
        {OutputFailed{OutputStep::renameIntoPlace, "out/up.txt", "", "up.txt", "in/up.txt"},
         "Unable to rename file up.txt.\nSource File: in/up.txt\nDestination File: out/up.txt. ", true},
        {OutputFailed{OutputStep::renameIntoPlace, "out/up.mp3", "", "up.wav", "t/up.mp3", true},
         "Unable to rename attached file up.wav.\nCopy of compressed output file failed.\nSource File: t/up.mp3"
         "\nDestination File: out/up.mp3. ",
         true},
        {OutputFailed{OutputStep::makeFolder, "blocker/x/", "cannot create folder blocker/x: Not a directory",
                      "b.txt", ""},
         "Unable to make the output folder blocker/x/. cannot create folder blocker/x: Not a directory", true},
        {OutputFailed{OutputStep::checkName, "ftp://h/out/00042n.txt", "550 No listing.", "n.txt", ""},
         "Unable to tell whether ftp://h/out/00042n.txt exists. 550 No listing.", true},
        {OutputFailed{OutputStep::drawNumber, "Uniq/", "", "n.txt", ""}, "Every unique number for n.txt is taken in Uniq/.",
         true},
        {PassEnded{false}, "Waiting. Version 12.021", false},
        {PassEnded{true}, "Waiting. Version 12.021", false},
        {FatalError{"Improperly formatted path: ftp://h/x Should be PATH|ID|PASSWORD|."},
         "\nFATAL ERROR!!!\nImproperly formatted path: ftp://h/x Should be PATH|ID|PASSWORD|.\n", true},
        // A story's milestones.
        {StoryStarted{"vote.txt", "News", "Council vote"}, "Transferring vote.txt to News containing slug Council vote.",
         true},
        {AliasPublished{"vote.dat", "News", "Council vote", 3725},
         "Transferring vote.dat to News containing slug Council vote.\nTime needed to process alias is: 01:02:05", true},
        {AliasSkipped{"vote.txt", "Sport", "vote.txt.published"},
         "vote.txt was published to Sport before (vote.txt.published): it is not published there again.", true},
        {AliasFailed{"News", "Council vote", "Cannot rename a to b.", "Permission denied"},
         "\nFATAL ERROR!!!\nCannot rename a to b.\nPermission denied\n", true},
        {AliasFailed{"News", "Council vote", "Every number of ID.dat in out/ is taken.", ""},
         "\nFATAL ERROR!!!\nEvery number of ID.dat in out/ is taken.\n", true},
        {StoryHeld{"in/vote.txt", "vote.dat"}, "in/vote.txt: story text missing. Its descriptor vote.dat goes on hold.",
         true},
        {StoryLeft{"in/vote.txt"}, "The story in/vote.txt is tried again in the next pass.", true},
    };
    // One printer serves every row, so any state Print kept from one event would show up as a
    // wrong line in a later row.
    const StatusPrinter printer;
    for (const auto& c : cases) {
        // The time passed is 0 because this test reads only text and toStatusLog, never the
        // stamped form.
        const StatusLine line = printer.Print(c.event, 0);
        // An OutputFailed with an empty reason still ends in ". ", with a trailing space, and an
        // AliasFailed with an empty detail adds no empty line; the rows above expect exactly that.
        EXPECT_EQ(line.text, c.text);
        // The expected text is streamed with a failed flag check, because the flag alone does not
        // say which row failed.
        EXPECT_EQ(line.toStatusLog, c.toStatusLog) << c.text;
    }
}

// Shown as the board, the console and the logs have it: the local time
// first, every line end a "\r\n".
TEST(StatusPrinter, TheShownLineIsStampedWithCrLfLineEnds) {
    // The time is built from local calendar fields, so the expected 12-hour clock and
    // month/day/year prefix matches whatever time zone the test runs in.
    const std::time_t when = platform::Clock::MakeLocalTime(2026, 12, 9, 14, 37, 5);
    // The rows cover a line with no breaks, one that starts and ends with "\n", and one that
    // already mixes "\r\n" with bare "\n". The last row shows an existing "\r\n" stays as it is
    // and does not become "\r\r\n".
    const struct {
        ProgressEvent event;
        const char* stamped;
    } cases[] = {
        {PassStarted{}, "02:37:05 PM  12/09/2026  Checking."},
        {FatalError{"gone"}, "02:37:05 PM  12/09/2026  \r\nFATAL ERROR!!!\r\ngone\r\n"},
        {StatusNote{"already\r\nbroken\nmixed", true}, "02:37:05 PM  12/09/2026  already\r\nbroken\r\nmixed"},
    };
    // Only the stamped member is compared here, and each row gets a fresh printer.
    for (const auto& c : cases) EXPECT_EQ(StatusPrinter().Print(c.event, when).stamped, c.stamped);
}

}  // namespace
}  // namespace pv
