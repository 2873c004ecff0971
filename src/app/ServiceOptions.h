#pragma once
// What the settings file says, one struct per component that acts on it.
// The settings loader fills them; each component gets its own when it is
// built and keeps it unchanged for the run (the settings file is read once,
// at start-up).
#include <string>
#include <vector>

#include "audio/RelayedAudio.h"
#include "config/DirOptions.h"
#include "notify/MailSender.h"
#include "notify/StatusBoard.h"
#include "notify/TraceLog.h"
#include "platform/HostPath.h"
#include "publish/StoryOptions.h"
#include "relay/FolderLock.h"
#include "relay/Watchdog.h"
#include "transport/FileAccess.h"

namespace pv {

// The monitor and the scan.
struct RelayOptions {
    int delaySeconds = 5;  // "Delay": seconds between passes, at least 1
    PublishOrder publishOrder = PublishOrder::listing;
};

// E-mail: the server, the start-up mail and the file access's failure mails.
struct MailOptions {
    bool on = false;  // a server and a sender are set
    MailSettings server;
    bool sendStartupEmail = false;
    std::string startupEmailTo;
    bool debugEmail = false;  // "Debug Email Enable": failure mails and debug files
    std::string debugEmailTo;
};

struct ServiceOptions {
    platform::PathMapSettings hostPaths;
    bool minimizeToSystemTray = true;
    StatusBoardSettings status;  // the status lines, the status log, the heartbeat
    TraceLogSettings trace;
    WatchdogSettings watchdog;
    FileAccessSettings files;
    LockSettings lock;
    RelayOptions relay;
    RelayedAudioSettings audio;
    MailOptions mail;
    StoryOptions stories;
};

}  // namespace pv
