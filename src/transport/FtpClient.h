#pragma once
// The service's own FTP client: one control connection to one server, logged
// on with one set of credentials, passive data connections for transfers and
// listings.  Everything runs on the thread that owns the client; every wait
// is a poll() with a time-out, so nothing hangs for longer than that.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/Reporter.h"
#include "platform/Socket.h"
#include "platform/Status.h"
#include "transport/FtpListParser.h"
#include "transport/FtpState.h"

namespace pv {

struct FtpListingSlot;
class FtpListingTable;
class FileStore;
class Location;

struct FtpClientSettings {
    bool traceClient = false;  // "TraceLogFtpClient": protocol traffic to the trace log
    bool logLogons = false;    // "Log FTP logons": the logon steps too
    std::chrono::milliseconds timeout{30000};  // connect, reply and data inactivity limit
    // "FTP TLS": whether a TLS server's certificate is checked against the
    // system's authorities and the host name ("Verify") or taken as it is.
    bool verifyTls = true;
};

struct FtpLogonParameters {
    std::string host{};
    int port = 21;
    std::string user{}, password{}, account{};
    std::string firewallHost{}, firewallUser{}, firewallPassword{};
    int firewallPort = 21;
    int logonType = 0;
    // TLS on the control and data connections, before anything is logged on
    // (an "ftps://" location); the logon fails rather than go without.
    bool tls = false;
    bool operator==(const FtpLogonParameters&) const = default;
};

// What a listing found.
enum class FtpListResult { listed, noSuchFile, failed };

// What FindFirst opened: a listing slot, or -1 and why not.  A file that is
// not there is no failure: its listing is open, and empty.
struct FtpFind {
    int slot = -1;
    FtpListResult result = FtpListResult::failed;
    Status status;  // ok whenever a slot is open
};

class CFtpClient {
public:
    // listings: where the client's open listings are kept (see FtpListing.h);
    // id: the client's number in the trace, handed out by its owner.
    CFtpClient(Reporter& reporter, FtpClientSettings settings, FtpListingTable& listings, unsigned id = 1,
               FtpListParser::NowFunction now = {});
    ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Logs on, or keeps the session when it is logged on with the same
    // parameters.  A failure says why in words for the operator ("Connection
    // refused", the server's 530 reply, ...).
    Status LogOn(const FtpLogonParameters& logon);
    // LogOn, true when it succeeded.
    bool LogOnToServer(const std::string& host, int port, const std::string& user, const std::string& password,
                       const std::string& account = "", const std::string& firewallHost = "",
                       const std::string& firewallUser = "", const std::string& firewallPassword = "",
                       int firewallPort = 21, int logonType = 0);
    // Sends "QUIT" (no reply read), closes both connections, logged off.
    void Quit();

    bool WriteCommandString(const std::string& command);
    bool ReadResponeString();
    bool SendCommand(const std::string& command, int expectedClass);

    // One file in image mode, passive.  get: remote -> local file; else local -> remote.
    // refuseLinkedLocal: an upload's local file is refused when a symbolic
    // link stands at its name.  progress: called as the data moves, with
    // the bytes sent or received so far.
    // The local file is opened in localStore.
    Status MoveFile(const std::string& remote, FileStore& localStore, const Location& local, bool get,
                    bool refuseLinkedLocal = false, const std::function<void(int64_t)>& progress = {});

    // Listings (see FtpListing.h for the slot table): no slot when none is
    // free or the listing failed.
    FtpFind FindFirst(const std::string& name);
    bool FindNextEntry(int slot);
    // The entry FindNextEntry found last; null for a slot that is not open.
    const FtpListEntry* FindEntry(int slot) const;
    void FindClose(int slot);

    // Whether the last MoveFile that uploaded may have left a file on the
    // server: its STOR was sent and not refused.
    bool StoreMayHaveWritten() const { return m_transferReached == FtpState::storing; }
    bool IsLoggedOn() const { return IsLoggedOnState(m_state); }
    FtpState State() const { return m_state; }
    const FtpLogonParameters& Logon() const { return m_logon; }
    int ReplyClass() const { return m_nReplyClass; }

    std::string m_strRetMsg;   // last reply line, or a failure text

private:
    platform::Deadline NextDeadline() const { return std::chrono::steady_clock::now() + m_settings.timeout; }
    void Trace(const std::string& text) const;
    void TraceLogon(const std::string& text) const;
    std::string ShownCommand(const std::string& command) const;

    Status OpenControlChannel(const std::string& host, int port);
    bool DrainControl(platform::Deadline deadline);
    bool ReadReplyLine(platform::Deadline deadline);
    void SetRetMsg(std::string line);
    void EndSession();
    // The one place the session's state changes; the change is traced.
    void SetState(FtpState next);
    // Back to idle after a transfer or listing, unless the session ended.
    void ReturnToIdle();

    Status OpenSession(const FtpLogonParameters& p);
    Status OpenControlChannelFor(const FtpLogonParameters& p);
    Status RunLogonSequence(const FtpLogonParameters& p, const std::string& commandHost);
    // "AUTH TLS" and the handshake on the control connection.
    Status SecureControlChannel(const std::string& host);
    // "PBSZ 0" and "PROT P": the data connections use TLS as well.
    Status ProtectDataChannel();
    // TLS on a data connection the server has answered for, resuming the
    // control connection's session; closes it when TLS cannot be set up.
    void SecureDataConnection(platform::TcpSocket& data);

    Status EnterPassiveMode(uint32_t& address, uint16_t& port);
    // How far opening a data connection got.
    enum class DataOpening { opened, passiveFailed, commandNotSent, notOpened };
    // "TYPE I", "PASV", command (state: what it starts), the connect and the
    // preliminary reply; data is open only when the result is opened.
    DataOpening OpenDataConnection(const std::string& command, FtpState state, platform::TcpSocket& data);
    Status Transfer(const std::string& remote, FileStore& localStore, const Location& local, bool get,
                    bool refuseLinkedLocal,
                    const std::function<void(int64_t)>& progress);
    Status FailTransfer(const std::string& text);
    Status ListInto(const std::string& name, FtpListingSlot& listing);
    Status FetchListing(const std::string& target, std::string& out);
    // The last reply's failure: not found for 450/550, else an I/O error.
    Status ListingFailure(const std::string& what) const;
    bool NamesEntry(const std::string& listing, const std::string& name);
    bool ListFolderForName(const std::string& path, FtpListingSlot& listing);
    bool ReceiveListing(platform::TcpSocket& data, std::string& out);

    // No reply line of any server comes near this; a longer one is junk.
    static constexpr size_t kMaxReplyLine = 64 * 1024;

    Reporter& m_reporter;
    FtpClientSettings m_settings;
    FtpListingTable& m_listings;
    unsigned m_id;
    platform::TcpSocket m_control;
    std::string m_partialLine;       // received bytes after the last line feed
    std::deque<std::string> m_replyQueue;
    int m_nReplyClass = 0;
    FtpLogonParameters m_logon;
    FtpState m_state = FtpState::disconnected;
    std::string m_tlsHost;  // the name the server's certificate is checked against
    // The furthest state the last transfer reached; a refused STOR counts
    // as never sent.
    FtpState m_transferReached = FtpState::loggedOn;
    FtpListParser m_parser;
    Status m_lastPassive;  // why the last "TYPE I" / "PASV" failed
};

// Decodes "(h1,h2,h3,h4,p1,p2)" of a PASV reply; false when malformed or a
// number is outside 0..255.
bool DecodePassiveReply(const std::string& reply, uint32_t& address, uint16_t& port);

}  // namespace pv
