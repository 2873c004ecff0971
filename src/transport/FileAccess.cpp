/*
 * Holds the state every file object shares. FTP clients are pooled and reused when host, port,
 * user, password and TLS all match; a client is handed out with GetpFtpClient and given back with
 * ReleaseClient. After each change to the pool, CountConnections publishes the logged-on count for
 * other threads. Command pacing rests on m_lastCommandTime and the clock. The find table is
 * guarded by a mutex.
 */
#include "transport/FileAccess.h"


#include "platform/RunningProgram.h"

namespace pv {

FileAccess::FileAccess(Reporter& reporter, platform::Clock& clock, FileAccessSettings settings, Mailer* mailer,
                       platform::InFlightRecord* inFlight, platform::HostFiles files, FileStore* localStore)
    : m_reporter(reporter),
      m_clock(clock),
      m_settings(settings),
      m_mailer(mailer),
      m_hostStore(files),
      m_store(localStore ? *localStore : m_hostStore, m_ftpStore),
      m_tempFolder(platform::TemporaryFolder()),
      m_inFlight(inFlight),
      m_files(files) {}

// Every pooled client gets Quit before it is destroyed, whether or not it is in use.
FileAccess::~FileAccess() { CloseAllFtpClients(); }

void FileAccess::Trace(const std::string& text) {
    if (m_settings.traceFtpFile) m_reporter.Trace(text);
}

CFtpClient* FileAccess::GetpFtpClient(const std::string& server, int port, const std::string& user,
                                      const std::string& password, bool tls) {
    // The index moves on only when a client is skipped; erasing moves the next client into slot i.
    for (size_t i = 0; i < m_pool.size();) {
        PooledClient& pooled = m_pool[i];
        CFtpClient& client = *pooled.client;
        const FtpLogonParameters& logon = client.Logon();
        const bool same = client.IsLoggedOn() && logon.host == server && logon.port == port && logon.user == user &&
                          logon.password == password && logon.tls == tls;
        if (!same || pooled.inUse) {
            ++i;
            continue;
        }
        Trace("CFTPFile::GetpFtpClient - Found logged on ");
        if (client.SendCommand("NOOP", 2)) {
            pooled.inUse = true;
            return &client;
        }
        Trace("CFTPFile::LogOnToFtpServer - This server is no longer connected to us. Free this Client.");
        client.Quit();
        m_pool.erase(m_pool.begin() + static_cast<std::ptrdiff_t>(i));
        CountConnections();
    }
    // When the logon fails, the new client is dropped and its status is kept for LastLogonFailure.
    auto client = std::make_unique<CFtpClient>(m_reporter, m_settings.client, m_listings, m_nextClientId++);
    const Status logon = client->LogOn({server, port, user, password, "", "", "", "", 0, 0, tls});
    if (!logon.ok()) {
        m_lastLogonFailure = logon;
        return nullptr;
    }
    // The logon counts as a command, so the next WaitBetweenCommands paces from it.
    MarkCommandTime();
    m_pool.push_back({std::move(client), true});
    CountConnections();
    if (m_settings.delayAfterLogonSeconds > 0)
        m_clock.SleepFor(std::chrono::seconds(m_settings.delayAfterLogonSeconds));
    return m_pool.back().client.get();
}

// A client that lost its connection while in use counts no more.
void FileAccess::ReleaseClient(CFtpClient* client) {
    // The client stays in the pool for reuse. Only the count is refreshed, so a client that lost
    // its connection drops out of it.
    for (PooledClient& pooled : m_pool)
        if (pooled.client.get() == client) pooled.inUse = false;
    CountConnections();
}

void FileAccess::CloseAllFtpClients() {
    while (!m_pool.empty()) {
        m_pool.back().client->Quit();
        m_pool.pop_back();
    }
    CountConnections();
}

int FileAccess::LoggedOnClientCount() const {
    int count = 0;
    for (const PooledClient& pooled : m_pool) count += pooled.client->IsLoggedOn() ? 1 : 0;
    return count;
}

void FileAccess::WaitBetweenCommands() {
    const std::time_t now = m_clock.NowSeconds();
    // With a 3-second gap, a last command at 100 and now 101, the sleep is 2 seconds. A negative
    // gap (the clock went back) skips the sleep.
    const std::time_t since = now - m_lastCommandTime;
    if (since >= 0 && since < m_settings.secondsBetweenFtpCommands)
        m_clock.SleepFor(std::chrono::seconds(m_settings.secondsBetweenFtpCommands - since));
    MarkCommandTime();
}

void FileAccess::MarkCommandTime() { m_lastCommandTime = m_clock.NowSeconds(); }

void FileAccess::SleepBetweenAttempts() {
    if (m_settings.secondsBetweenFtpCommands > 0)
        m_clock.SleepFor(std::chrono::seconds(m_settings.secondsBetweenFtpCommands));
}

std::string FileAccess::TempFolder() {
    const std::string& folder = m_tempFolder.Path();
    // Falls back to the system temporary folder with a "/" appended when the private folder has no
    // path.
    return folder.empty() ? platform::TemporaryFolder() + "/" : folder;
}

int FileAccess::NextTempCounter() {
    const int value = m_tempCounter;
    // The counter runs 0 to 9999, then starts again at 0, so names repeat after 10000 copies.
    m_tempCounter = m_tempCounter >= 9999 ? 0 : m_tempCounter + 1;
    return value;
}

std::string FileAccess::NewTempCopyName(const std::string& suffix) {
    return TempFolder() + "QMDBTemp" + std::to_string(NextTempCounter()) + suffix;
}

int FileAccess::TakeFindSlot() {
    std::lock_guard<std::mutex> lock(m_findMutex);
    // Handles are handed out only at the end of the table, so at most kFindSlots - 1 are open at
    // once. A freed slot in the middle is not reused until every slot after it is free.
    if (m_findCount + 1 >= kFindSlots) return -1;
    const int handle = m_findCount++;
    m_find[handle] = FindSlot{};
    m_find[handle].inUse = true;
    return handle;
}

FindSlot* FileAccess::Slot(int handle) {
    std::lock_guard<std::mutex> lock(m_findMutex);
    return (handle >= 0 && handle < kFindSlots && m_find[handle].inUse) ? &m_find[handle] : nullptr;
}

void FileAccess::ReleaseFindSlot(int handle) {
    std::lock_guard<std::mutex> lock(m_findMutex);
    if (handle < 0 || handle >= kFindSlots) return;
    // The count then shrinks past trailing free slots. With 0 to 2 taken, releasing 1 keeps the
    // count at 3; releasing 2 afterwards drops it to 1.
    m_find[handle] = FindSlot{};
    while (m_findCount > 0 && !m_find[m_findCount - 1].inUse) --m_findCount;
}

}  // namespace pv
