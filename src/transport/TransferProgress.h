#pragma once
// Progress of long work (a copy, an upload, a download, a conversion): every
// period, one WorkProgress event, whose status line gives the bytes done of
// the total, the rate and the time left, e.g.
//   "Copying news.mp3: 512.0 MiB of 1.0 GiB, 85.3 MiB/s, 0:07 left."
// Work that ends within the first period shows no line.  The code moving the
// bytes only calls the callback with the bytes done so far.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/Reporter.h"

namespace pv {

class TransferProgress {
public:
    // The period between lines: 5 s, unless PRESSVANE_PROGRESS_PERIOD_MS (for
    // tests) sets another in milliseconds.
    static std::chrono::milliseconds DefaultPeriod();
    // "1023 bytes", "1.5 KiB", "512.0 MiB", "1.0 GiB" ...
    static std::string Amount(int64_t bytes);
    // "0:07", "12:30", "1:02:03".
    static std::string Duration(int64_t seconds);
    // The line for `done` of `total` bytes (total < 0: not known) after
    // `elapsed` of work.
    static std::string Line(const std::string& what, int64_t done, int64_t total,
                            std::chrono::steady_clock::duration elapsed);

    // what: the work as the line starts, e.g. "Copying news.mp3".
    TransferProgress(Reporter& reporter, platform::Clock& clock, std::string what, int64_t total,
                     std::chrono::milliseconds period = DefaultPeriod());

    // Bytes done so far: reports a line when a period has passed since the
    // last one (or the start).
    void Update(int64_t done);
    // Update, as a callback for the code that moves the bytes (valid while
    // this object lives).
    std::function<void(int64_t)> Callback() {
        return [this](int64_t done) { Update(done); };
    }

private:
    Reporter& m_reporter;
    platform::Clock& m_clock;
    std::string m_what;
    int64_t m_total;
    std::chrono::milliseconds m_period;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastLine;
};

}  // namespace pv
