#include "app/ManagerStatus.h"

#include "app/ConsolePrinter.h"
#include "notify/TimeStamp.h"

namespace pv {

namespace {

// The first line of a text that holds more than blanks.
std::string FirstLine(const std::string& text) {
    const std::string joined = JoinedLines(text);
    return joined.substr(0, joined.find(" | "));
}

}  // namespace

ManagerStatus::ManagerStatus(platform::Clock& clock, std::function<int()> passDelaySeconds, Sender send)
    : m_clock(clock), m_passDelaySeconds(std::move(passDelaySeconds)), m_send(std::move(send)) {}

void ManagerStatus::OnProgress(const ProgressEvent& event, const StatusLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Follow(event);
    if (PriorityOf(event) != LinePriority::info) NoteFailure(event, line);
    SendWhenChanged();
}

void ManagerStatus::ShowPaused(bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = paused;
    SendWhenChanged();
}

void ManagerStatus::ShowStopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    SendWhenChanged();
}

void ManagerStatus::SendAgain() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.clear();
    SendWhenChanged();
}

// Output paths in events are in their shown form, without credentials.
void ManagerStatus::Follow(const ProgressEvent& event) {
    // Long work adds how far it got to what is being done; any other event
    // moves on from it.
    if (const auto* progress = std::get_if<WorkProgress>(&event)) {
        m_progress = progress->total > 0 ? " " + std::to_string(progress->done * 100 / progress->total) + "%" : "";
        return;
    }
    m_progress.clear();
    if (std::holds_alternative<PassStarted>(event)) {
        m_doing = "checking";
    } else if (const auto* found = std::get_if<FileFound>(&event)) {
        m_fileName = found->fileName;
        m_doing = "relaying " + m_fileName;
    } else if (const auto* started = std::get_if<OutputStarted>(&event)) {
        m_doing = "relaying " + m_fileName + " to " + started->output;
    } else if (std::holds_alternative<OutputDelivered>(event) || std::holds_alternative<OutputFailed>(event)) {
        m_doing = "checking";  // until the next file or output
    } else if (std::holds_alternative<PassEnded>(event)) {
        m_doing = "idle, next pass " + ClockTime(m_clock.NowSeconds() + m_passDelaySeconds());
    }
}

// A fatal error is named by its own text, not by its banner.
void ManagerStatus::NoteFailure(const ProgressEvent& event, const StatusLine& line) {
    const auto* fatal = std::get_if<FatalError>(&event);
    const auto* alias = std::get_if<AliasFailed>(&event);
    const std::string text = fatal ? fatal->text : alias ? alias->message + "\n" + alias->detail : line.text;
    m_lastFailure = ClockTime(m_clock.NowSeconds()) + ": " + FirstLine(text);
}

std::string ManagerStatus::ClockTime(std::time_t when) const { return FormatLocalTime(when, "%H:%M:%S"); }

void ManagerStatus::SendWhenChanged() {
    std::string text = m_stopping ? "stopping" : m_paused ? "paused" : m_doing + m_progress;
    if (!m_lastFailure.empty()) text += "; last failure " + m_lastFailure;
    if (text == m_sent) return;
    m_sent = text;
    m_send("STATUS=" + text);
}

}  // namespace pv
