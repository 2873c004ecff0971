// The table-driven logon of CFtpClient: direct, and through the usual kinds
// of FTP firewall and proxy.
#include "transport/FtpClient.h"

#include <vector>

namespace pv {

namespace {

// A command of a logon sequence, or where a sequence ends.
enum class LogonStep {
    user,                        // USER user
    password,                    // PASS password
    account,                     // ACCT account
    firewallUser,                // USER firewall-user
    firewallPassword,            // PASS firewall-password
    siteHost,                    // SITE host
    userAtHost,                  // USER user@host
    openHost,                    // OPEN host
    firewallUserAtHost,          // USER firewall-user@host
    userAtHostFirewallUser,      // USER user@host firewall-user
    userAtFirewallUserAtHost,    // USER user@firewall-user@host
    passwordAtFirewallPassword,  // PASS password@firewall-password
    loggedOn,                    // the sequence ends logged on
    refused,                     // the sequence ends refused
};

// One step: what it sends, and the step after a 2xx and after a 3xx reply.
struct LogonMove {
    // Also the key FindMove looks a move up by, so within one sequence no two moves may send the
    // same step.
    LogonStep send;
    LogonStep afterCompletion;
    LogonStep afterMore;
};

using Sequence = std::vector<LogonMove>;
using enum LogonStep;

// Shared by every sequence: a 2xx to PASS logs on, and a 3xx asks for ACCT.
constexpr LogonMove kPassword{password, loggedOn, account};
// The last step of any sequence: a 3xx to ACCT has nowhere left to go, so it ends refused.
constexpr LogonMove kAccount{account, loggedOn, refused};

// One sequence for each logon type; each starts with its first step.
const Sequence kSequences[] = {
    {{user, loggedOn, password}, kPassword, kAccount},
    {{firewallUser, siteHost, firewallPassword},
     {firewallPassword, siteHost, refused},
     {siteHost, refused, user},
     {user, loggedOn, password},
     kPassword,
     kAccount},
    {{firewallUser, userAtHost, firewallPassword},
     {firewallPassword, userAtHost, refused},
     {userAtHost, loggedOn, password},
     kPassword,
     kAccount},
    {{openHost, user, user}, {user, loggedOn, password}, kPassword, kAccount},
    {{firewallUser, user, firewallPassword},
     {firewallPassword, user, refused},
     {user, loggedOn, password},
     kPassword,
     kAccount},
    {{userAtHost, loggedOn, password}, kPassword, kAccount},
    {{firewallUserAtHost, user, firewallPassword},
     {firewallPassword, user, refused},
     {user, loggedOn, password},
     kPassword,
     kAccount},
    {{userAtHostFirewallUser, refused, password}, kPassword, kAccount},
    {{userAtFirewallUserAtHost, loggedOn, passwordAtFirewallPassword},
     {passwordAtFirewallPassword, loggedOn, account},
     kAccount},
};
// The index into kSequences is the logon type, and 0 is the direct logon. OpenSession rejects any
// type outside 0 to kLogonTypes-1 before it indexes the table.
constexpr int kLogonTypes = static_cast<int>(std::size(kSequences));

// Returns nullptr for a step that no move sends. That always happens for refused, and it ends
// RunLogonSequence's loop.
const LogonMove* FindMove(const Sequence& sequence, LogonStep step) {
    for (const LogonMove& move : sequence)
        if (move.send == step) return &move;
    return nullptr;
}

// commandHost is the server as the firewall must be told it. For example, user "u" with
// commandHost "srv:2121" gives userAtHost as "USER u@srv:2121". The two end steps give empty text,
// but they are never sent, because the loop stops first.
std::string LogonCommand(LogonStep step, const FtpLogonParameters& p, const std::string& commandHost) {
    switch (step) {
    case user: return "USER " + p.user;
    case password: return "PASS " + p.password;
    case account: return "ACCT " + p.account;
    case firewallUser: return "USER " + p.firewallUser;
    case firewallPassword: return "PASS " + p.firewallPassword;
    case siteHost: return "SITE " + commandHost;
    case userAtHost: return "USER " + p.user + "@" + commandHost;
    case openHost: return "OPEN " + commandHost;
    case firewallUserAtHost: return "USER " + p.firewallUser + "@" + commandHost;
    case userAtHostFirewallUser: return "USER " + p.user + "@" + commandHost + " " + p.firewallUser;
    case userAtFirewallUserAtHost: return "USER " + p.user + "@" + p.firewallUser + "@" + commandHost;
    case passwordAtFirewallPassword: return "PASS " + p.password + "@" + p.firewallPassword;
    case loggedOn:
    case refused: return {};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// The fixed status used where no server reply gives a more specific reason.
Status LogonFailed() { return Status::Refused("the logon failed"); }

}  // namespace

// Starts at the sequence's first move, and each 2xx or 3xx reply picks the next move. The count
// bound stops the walk even if a table entry loops back on itself.
Status CFtpClient::RunLogonSequence(const FtpLogonParameters& p, const std::string& commandHost) {
    const Sequence& sequence = kSequences[p.logonType];
    const LogonMove* move = &sequence.front();
    // No sequence sends a command twice.
    for (size_t sent = 0; move && sent < sequence.size(); ++sent) {
        if (!WriteCommandString(LogonCommand(move->send, p, commandHost))) {
            Trace("CFtpClient::LogOnToServer: WriteCommandString failed");
            return LogonFailed();
        }
        // No reply, or a reply of any class but 2 or 3 (4xx, 5xx), ends the logon. An empty reply
        // text is taken to mean the server never answered.
        if (!ReadResponeString() || (m_nReplyClass != 2 && m_nReplyClass != 3)) {
            Trace("CFtpClient::LogOnToServer: ReadResponeString failed");
            return m_strRetMsg.empty() ? Status::IoError("the server did not answer the logon in time")
                                       : Status::Refused("the server refused the logon: " + m_strRetMsg);
        }
        // Example in the direct sequence: USER answered 331 goes to PASS, and PASS answered 230
        // gives loggedOn.
        const LogonStep next = m_nReplyClass == 2 ? move->afterCompletion : move->afterMore;
        if (next == loggedOn) return Status::OK();
        move = FindMove(sequence, next);
    }
    // Reached when the next step is refused, or when the step count runs out.
    return LogonFailed();
}

// The control connection, to the server or to the firewall in front of it.
Status CFtpClient::OpenControlChannelFor(const FtpLogonParameters& p) {
    // Every logon type but 0 connects to the firewall's host and port instead of the server's.
    const bool direct = p.logonType == 0;
    return OpenControlChannel(direct ? p.host : p.firewallHost, direct ? p.port : p.firewallPort);
}

// Connects, reads the greeting and walks the logon type's sequence.
Status CFtpClient::OpenSession(const FtpLogonParameters& p) {
    // This check must come before RunLogonSequence indexes kSequences with the type.
    if (p.logonType < 0 || p.logonType >= kLogonTypes) {
        Trace("CFtpClient::LogOnToServer: Logon Connect code is illegal. nLogonType: " + std::to_string(p.logonType));
        return LogonFailed();
    }
    SetState(FtpState::connecting);
    const Status connected = OpenControlChannelFor(p);
    // Expects a 2xx greeting. A failed connect is only reported here, and its status is preferred
    // over the greeting's text.
    if (!SendCommand("", 2)) {
        Trace("CFtpClient::LogOnToServer: Get initial connect msg failed.");
        if (!connected.ok()) return connected;
        return m_strRetMsg.empty() ? Status::IoError("the server sent no greeting in time")
                                   : Status::Refused("the server refused the connection: " + m_strRetMsg);
    }
    // TLS is negotiated with whichever host the control connection was opened to: the server when
    // direct, the firewall otherwise.
    if (p.tls) {
        const Status secured = SecureControlChannel(p.logonType == 0 ? p.host : p.firewallHost);
        if (!secured.ok()) return secured;
    }
    SetState(FtpState::loggingOn);
    // The port is added only when it is not 21. For example, host "srv" with port 2121 gives
    // "srv:2121", and port 21 gives "srv".
    const Status loggedOn = RunLogonSequence(p, p.port == 21 ? p.host : p.host + ":" + std::to_string(p.port));
    // PBSZ and PROT are sent only after a logon that worked, and only for TLS sessions.
    if (!loggedOn.ok() || !p.tls) return loggedOn;
    return ProtectDataChannel();
}

// Keeps a session that is logged on with the same parameters. Otherwise it quits and logs on anew,
// and m_logon is replaced only after a logon that worked.
Status CFtpClient::LogOn(const FtpLogonParameters& p) {
    TraceLogon("CFtpClient::LogOnToServer: Checking Logon. m_bLoggedOn: " + std::to_string(IsLoggedOn() ? 1 : 0));
    if (IsLoggedOn()) {
        if (p == m_logon) {
            Trace("CFtpClient::LogOnToServer: Leaving Server Logged On");
            return Status::OK();
        }
        TraceLogon("CFtpClient::LogOnToServer: Logging Off Server.");
        Quit();
    }
    TraceLogon("CFtpClient::LogOnToServer: Starting to Login.");
    const Status status = OpenSession(p);
    if (status.ok()) {
        m_logon = p;
        SetState(FtpState::loggedOn);
        return status;
    }
    Trace("CFtpClient::LogOnToServer: Logon failed");
    // A failed logon ends the session, so no half-opened control connection is left behind.
    EndSession();
    SetRetMsg("Logon failed");
    return status;
}

// Reduces LogOn's Status to a bool, so callers see only success. The reason is left in the trace
// and in the reply message.
bool CFtpClient::LogOnToServer(const std::string& host, int port, const std::string& user,
                               const std::string& password, const std::string& account,
                               const std::string& firewallHost, const std::string& firewallUser,
                               const std::string& firewallPassword, int firewallPort, int logonType) {
    return LogOn({host, port, user, password, account, firewallHost, firewallUser, firewallPassword, firewallPort,
                  logonType})
        .ok();
}

}  // namespace pv
