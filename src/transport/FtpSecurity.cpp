// TLS on CFtpClient's connections: "AUTH TLS" right after the greeting, so
// that no user name or password crosses the network in the clear, then
// "PBSZ 0" and "PROT P" after the logon, so that files and listings do not
// either.  Data connections resume the control connection's TLS session, as
// servers demand of a data connection that it comes from the same client.
#include "platform/TlsConnection.h"
#include "transport/FtpClient.h"
#include "transport/FtpTlsSetting.h"

namespace pv {

namespace {

const char* const kNothingSent = "; no user name or password was sent";

}  // namespace

Status CFtpClient::SecureControlChannel(const std::string& host) {
    SetState(FtpState::securing);
    if (!SendCommand("AUTH TLS", 2)) {
        Trace("CFtpClient::SecureControlChannel: AUTH TLS refused: " + m_strRetMsg);
        if (m_strRetMsg.empty()) return Status::IoError(std::string("the server did not answer \"AUTH TLS\" in time") + kNothingSent);
        return Status::Refused("the server refused TLS (\"AUTH TLS\" answered \"" + m_strRetMsg +
                               "\"): an ftps:// location is never logged on without it" + kNothingSent);
    }
    // Whatever came after the server's yes arrived in the clear and could
    // have been put there by someone else: it is never read as a reply.
    if (!m_replyQueue.empty() || !m_partialLine.empty())
        return Status::Refused(std::string("the server sent more than its answer to \"AUTH TLS\"") + kNothingSent);
    m_tlsHost = host;
    platform::TlsFailure failure;
    if (!m_control.StartTls({m_settings.verifyTls, host}, NextDeadline(), nullptr, failure)) {
        Trace("CFtpClient::SecureControlChannel: " + failure.text);
        if (failure.certificateRefused)
            return Status::Refused(failure.text + " (\"" + kFtpTlsKey + "=" + kFtpTlsNoVerify + "\" in section [" +
                                   kFtpSection + "] accepts a server's own certificate)" + kNothingSent);
        return Status::Refused(failure.text + kNothingSent);
    }
    Trace("CFtpClient::SecureControlChannel: TLS is up: " + m_control.TlsDescription());
    return Status::OK();
}

Status CFtpClient::ProtectDataChannel() {
    SetState(FtpState::protectingData);
    for (const char* command : {"PBSZ 0", "PROT P"}) {
        if (!SendCommand(command, 2)) {
            Trace(std::string("CFtpClient::ProtectDataChannel: ") + command + " refused: " + m_strRetMsg);
            return Status::Refused(std::string("the server refused TLS on data connections (\"") + command +
                                   "\" answered \"" + m_strRetMsg + "\")");
        }
    }
    return Status::OK();
}

void CFtpClient::SecureDataConnection(platform::TcpSocket& data) {
    if (!m_control.IsTls() || !data.IsOpen()) return;
    platform::TlsFailure failure;
    if (data.StartTls({m_settings.verifyTls, m_tlsHost}, NextDeadline(), &m_control, failure)) {
        Trace(std::string("CFtpClient::SecureDataConnection: TLS is up, session ") +
              (data.TlsSessionReused() ? "resumed" : "new"));
        return;
    }
    Trace("CFtpClient::SecureDataConnection: " + failure.text);
    data.Close();
}

}  // namespace pv
