// Progress lines of long work: their words, and one line per period of a
// clock the test moves.
#include "transport/TransferProgress.h"

#include <gtest/gtest.h>

#include "support/FakeClock.h"
#include "support/RecordingReporter.h"

namespace pv {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int64_t kMiB = 1024 * 1024;

TEST(TransferProgressTest, LinesGiveDoneOfTotalRateAndTimeLeft) {
    struct Case {
        int64_t done, total;
        std::chrono::steady_clock::duration elapsed;
        const char* line;
    } const cases[] = {
        {512 * kMiB, 1024 * kMiB, milliseconds(6000), "Copying news.mp3: 512.0 MiB of 1.0 GiB, 85.3 MiB/s, 0:06 left."},
        {1000, 3000, seconds(10), "Copying news.mp3: 1000 bytes of 2.9 KiB, 100 bytes/s, 0:20 left."},
        {kMiB - 1, 2 * kMiB, seconds(5), "Copying news.mp3: 1.0 MiB of 2.0 MiB, 204.8 KiB/s, 0:05 left."},
        {10 * kMiB, 5000 * kMiB, seconds(5), "Copying news.mp3: 10.0 MiB of 4.9 GiB, 2.0 MiB/s, 41:35 left."},
        {kMiB, 5000 * kMiB, seconds(5), "Copying news.mp3: 1.0 MiB of 4.9 GiB, 204.8 KiB/s, 6:56:35 left."},
        {0, 100, seconds(5), "Copying news.mp3: 0 bytes of 100 bytes, 0 bytes/s."},
        {3 * kMiB, -1, seconds(5), "Copying news.mp3: 3.0 MiB, 614.4 KiB/s."},
        {200, 100, seconds(5), "Copying news.mp3: 200 bytes of 100 bytes, 40 bytes/s."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferProgress::Line("Copying news.mp3", c.done, c.total, c.elapsed), c.line) << c.line;
}

// A line once every period, to the status log too, however often the bytes
// move in between; nothing within the first period.
TEST(TransferProgressTest, OneLinePerPeriodOnTheClockGiven) {
    test::FakeClock clock;
    test::RecordingReporter reporter;
    TransferProgress progress(reporter, clock, "Uploading news.mp3", 100 * kMiB, seconds(5));
    const auto update = progress.Callback();
    for (int second = 1; second <= 12; ++second) {
        clock.Advance(milliseconds(500));
        update(second * 4 * kMiB - kMiB);
        clock.Advance(milliseconds(500));
        update(second * 4 * kMiB);
    }
    EXPECT_EQ(reporter.LoggedLines(),
              (std::vector<std::string>{"Uploading news.mp3: 20.0 MiB of 100.0 MiB, 4.0 MiB/s, 0:20 left.",
                                        "Uploading news.mp3: 40.0 MiB of 100.0 MiB, 4.0 MiB/s, 0:15 left."}));
}

}  // namespace
}  // namespace pv
