/*
 * Turns a count of bytes done into throttled WorkProgress reports, and supplies the static helpers
 * that format such progress as a text line. The constructor takes its start time from the injected
 * clock. Update compares each call's steady time with the last report and reports at most once per
 * period, carrying the milliseconds elapsed since the start. Line builds its text from Amount and
 * Duration.
 */
#include "transport/TransferProgress.h"

#include <cstdio>
#include <cstdlib>

#include "platform/RunningProgram.h"

namespace pv {

namespace {

constexpr std::chrono::milliseconds kPeriod{5000};

}  // namespace

std::chrono::milliseconds TransferProgress::DefaultPeriod() {
    // A value with trailing characters such as "250ms", or a negative one, falls back to 5 s. "0"
    // gives a zero period, so every Update reports.
    const std::string set = platform::EnvironmentValue("PRESSVANE_PROGRESS_PERIOD_MS");
    if (set.empty()) return kPeriod;
    char* end = nullptr;
    const long long value = std::strtoll(set.c_str(), &end, 10);
    return *end == '\0' && value >= 0 ? std::chrono::milliseconds(value) : kPeriod;
}

std::string TransferProgress::Amount(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    // Amounts from 1024 bytes up start in KiB; for example, 1536 bytes gives 1.5 KiB.
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // Rounded to one decimal, 1023.96 KiB shows as 1.0 MiB, not 1024.0 KiB.
    while (value >= 1023.95 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string TransferProgress::Duration(int64_t seconds) {
    char text[32];
    // Below an hour, minutes are not wrapped: 3599 s shows as 59:59 and 3600 s as 1:00:00.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

std::string TransferProgress::Line(const std::string& what, int64_t done, int64_t total,
                                   std::chrono::steady_clock::duration elapsed) {
    std::string line = what + ": " + Amount(done);
    if (total >= 0) line += " of " + Amount(total);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // With zero elapsed time the line shows only the amounts, which avoids dividing by zero.
    if (seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        line += ", " + Amount(static_cast<int64_t>(rate)) + "/s";
        // Time left needs a known total not yet passed and a non-zero rate. It is rounded to the
        // nearest second: 100 bytes left at 40 bytes/s is 2.5 s, plus 0.5 truncates to 3, shown as
        // 0:03.
        if (total >= done && rate > 0)
            line += ", " + Duration(static_cast<int64_t>(static_cast<double>(total - done) / rate + 0.5)) + " left";
    }
    return line + ".";
}

// m_lastLine is initialised from m_start, which must stay declared before it. Starting there puts
// the first report one period after construction.
TransferProgress::TransferProgress(Reporter& reporter, platform::Clock& clock, std::string what, int64_t total,
                                   std::chrono::milliseconds period)
    : m_reporter(reporter), m_clock(clock), m_what(std::move(what)), m_total(total), m_period(period),
      m_start(clock.Steady()), m_lastLine(m_start) {}

void TransferProgress::Update(int64_t done) {
    const auto now = m_clock.Steady();
    // Calls within a period are dropped, so the final count of bytes done may never be reported.
    if (now - m_lastLine < m_period) return;
    // The next period is measured from this report, not from the start.
    m_lastLine = now;
    m_reporter.Report(WorkProgress{m_what, done, m_total,
                                   std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count()});
}

}  // namespace pv
