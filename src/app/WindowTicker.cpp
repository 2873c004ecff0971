/*
 * Turns one timer tick into what the main window shows. OnTimer keeps ticks from nesting. Tick
 * runs the service's own timer step, then takes from the status feed only the display and failures
 * that changed, and works out the running time from the clock and the service's start time.
 */
#include "app/WindowTicker.h"

#include <algorithm>
#include <cstdio>

namespace pv {

std::string RunningTimeText(std::time_t elapsedSeconds) {
    // Clamped to zero, so a clock set back shows 0 Days 0 Hrs. 00 Min.
    const long long elapsed = std::max<long long>(elapsedSeconds, 0);
    const long long hours = elapsed / 3600;
    const long long days = elapsed / 86400;
    const long long minutes = elapsed / 60;
    char text[96];
    // Each unit is the remainder after the larger one. For 93784 s: days 1, hours 26 - 24 = 2,
    // minutes 1563 - 1560 = 3, giving "1 Days 2 Hrs. 03 Min."
    std::snprintf(text, sizeof text, "Time Running: %lld Days %lld Hrs. %02lld Min.", days, hours - 24 * days,
                  minutes - 60 * hours);
    return text;
}

std::optional<WindowShows> WindowTicker::OnTimer() {
    if (m_inTick) return std::nullopt;
    // The flag is set around Tick, so if the timer fires again while Tick is still running, that
    // inner call gets nothing back.
    m_inTick = true;
    const WindowShows shows = Tick();
    m_inTick = false;
    return shows;
}

WindowShows WindowTicker::Tick() {
    WindowShows shows;
    shows.end = m_service.OnTimer();
    shows.displayChanged = m_feed.TakeDisplay(m_service.DisplayLines(), shows.displayText);
    shows.failuresChanged = m_feed.TakeFailures(shows.failures);
    shows.runningLine = RunningTimeText(m_clock.NowSeconds() - m_service.StartTime());
    shows.ftpConnections = m_service.OpenFtpConnections();
    shows.paused = m_service.Paused();
    return shows;
}

}  // namespace pv
