#pragma once
// What the service manager shows as the service's status line
// (`systemctl status`): what the service does now ("checking", "relaying
// news.mp3 to ftp://host/drop/news.mp3", with " 40%" while long work on it
// reports its progress, "idle, next pass 12:05:30",
// "paused", "stopping"), then "; last failure 12:03:11: " and the first line
// of the last failure, once there was one.  A new STATUS= goes out whenever
// that text changes.
#include <functional>
#include <mutex>
#include <string>

#include "notify/ProgressObserver.h"
#include "platform/Clock.h"

namespace pv {

class ManagerStatus final : public ProgressObserver {
public:
    using Sender = std::function<void(const std::string& state)>;
    // passDelaySeconds: the wait after a pass, asked when a pass ends.
    ManagerStatus(platform::Clock& clock, std::function<int()> passDelaySeconds, Sender send);

    void OnProgress(const ProgressEvent& event, const StatusLine& line) override;
    // The front end's flags, polled: both may be told again and again.
    void ShowPaused(bool paused);
    void ShowStopping();
    // Sends the status as it stands, changed or not (after another message
    // set the manager's status line).
    void SendAgain();

private:
    void Follow(const ProgressEvent& event);
    void NoteFailure(const ProgressEvent& event, const StatusLine& line);
    std::string ClockTime(std::time_t when) const;
    void SendWhenChanged();

    platform::Clock& m_clock;
    const std::function<int()> m_passDelaySeconds;
    const Sender m_send;
    std::mutex m_mutex;  // the monitor reports while the front end polls its flags
    std::string m_doing = "starting";
    std::string m_fileName;
    std::string m_progress;  // " 40%" while long work reports how far it got
    std::string m_lastFailure;
    bool m_paused = false;
    bool m_stopping = false;
    std::string m_sent;
};

}  // namespace pv
