/*
 * Drives the FTP control connection. Commands go out through WriteCommandString. DrainControl cuts
 * received bytes into lines on m_replyQueue, and ReadReplyLine and ReadResponeString take them off
 * to set m_strRetMsg and the reply class. m_partialLine and m_replyQueue carry buffered state
 * between calls, and EndSession clears both together with the socket, so a later command never
 * reads a line meant for an earlier one. SetState is the one place m_state changes.
 */
#include "transport/FtpClient.h"

#include <cstdio>

namespace pv {

namespace {

// The three-character std::string puts the NUL byte into the set; a plain C string would end
// before it.
bool HoldsLineBreakOrNul(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

CFtpClient::CFtpClient(Reporter& reporter, FtpClientSettings settings, FtpListingTable& listings, unsigned id,
                       FtpListParser::NowFunction now)
    : m_reporter(reporter), m_settings(settings), m_listings(listings), m_id(id), m_parser(std::move(now)) {}

CFtpClient::~CFtpClient() {
    // A session that is not logged on gets no QUIT here.
    if (IsLoggedOn()) Quit();
}

void CFtpClient::SetState(FtpState next) {
    if (next == m_state) return;
    Trace(std::string("CFtpClient::SetState - state change from ") + FtpStateName(m_state) + " to " +
          FtpStateName(next));
    m_state = next;
}

void CFtpClient::ReturnToIdle() {
    if (m_state != FtpState::disconnected) SetState(FtpState::loggedOn);
}

void CFtpClient::Trace(const std::string& text) const {
    if (!m_settings.traceClient) return;
    char id[16];
    // The client's number goes first, in hex, so id 26 prefixes each line with "1A ".
    std::snprintf(id, sizeof id, "%X ", m_id);
    m_reporter.Trace(id + text);
}

void CFtpClient::TraceLogon(const std::string& text) const {
    if (m_settings.logLogons) Trace(text);
}

// Passwords never reach the trace log.
std::string CFtpClient::ShownCommand(const std::string& command) const {
    // Only these two spellings are masked, checked on the first five bytes.
    if (command.size() >= 5 && (command.compare(0, 5, "PASS ") == 0 || command.compare(0, 5, "pass ") == 0))
        return "PASS ****";
    return command;
}

Status CFtpClient::OpenControlChannel(const std::string& host, int port) {
    m_partialLine.clear();
    m_replyQueue.clear();
    Trace("CFtpClient::LookupAddress: Address: " + host);
    uint32_t address = 0;
    if (const Status resolved = platform::ResolveIpv4(host, address); !resolved.ok()) {
        Trace("CFtpClient::LookupAddress: Error looking up address. Error: " + resolved.message());
        return Status::NotFound("cannot find the host " + host + ": " + resolved.message());
    }
    Trace("CFtpClient::EstablishConnection: IP: " + platform::DottedIpv4(address) + " Port: " + std::to_string(port));
    // An out-of-range port fails like a refused connection; its empty message is replaced below by
    // "cannot connect to host:port".
    const Status connected = port <= 0 || port > 65535
                                 ? Status::Refused({})
                                 : m_control.Connect(address, static_cast<uint16_t>(port), NextDeadline());
    if (!connected.ok()) {
        const std::string& error = connected.message();
        Trace("CFtpClient::EstablishConnection: Error creating socket. Error: " + error);
        return Status::Refused(error.empty() ? "cannot connect to " + host + ":" + std::to_string(port) : error);
    }
    return Status::OK();
}

// Takes what the control connection has for us now, until it would block or
// the reply's deadline passes (a server that never stops sending cannot hold
// us).  A line is queued only when its line feed has arrived, so a reply
// split over two receives is still one line.  When the server closes, the
// bytes it sent first still count.  A line longer than any reply ends the
// session: false.
bool CFtpClient::DrainControl(platform::Deadline deadline) {
    char buffer[10000];
    while (m_control.IsOpen()) {
        const platform::TcpSocket::Io io = m_control.Receive(buffer, sizeof buffer);
        if (io.wouldBlock) return true;
        if (io.Failed() || io.bytes == 0) {
            // The unfinished last line is queued as it stands, because no line feed can follow
            // once the server has closed.
            if (!m_partialLine.empty()) m_replyQueue.push_back(std::move(m_partialLine));
            m_partialLine.clear();
            m_control.Close();
            return true;
        }
        // Only the new bytes are searched for line feeds.
        size_t searchFrom = m_partialLine.size();
        m_partialLine.append(buffer, static_cast<size_t>(io.bytes));
        size_t lineStart = 0;
        // Example: with "220 Hel" pending and "lo\r\n230" received, the loop queues "220 Hello"
        // and leaves "230" pending. After the first line feed, searchFrom moves to each new line's
        // start.
        for (size_t lf; (lf = m_partialLine.find('\n', searchFrom)) != std::string::npos; searchFrom = lineStart) {
            std::string line = m_partialLine.substr(lineStart, lf - lineStart);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lineStart = lf + 1;
            Trace("CFtpClient::ReadReply: Replay added to queue. Reply: " + line);
            m_replyQueue.push_back(std::move(line));
        }
        // Removes the queued lines from the front in one erase, keeping only the bytes after the
        // last line feed.
        m_partialLine.erase(0, lineStart);
        if (m_partialLine.size() > kMaxReplyLine) {
            Trace("CFtpClient::ReadReply: a reply line longer than " + std::to_string(kMaxReplyLine) +
                  " bytes; closing the connection");
            EndSession();
            SetRetMsg("Reply line too long");
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return true;
    }
    return true;
}

void CFtpClient::SetRetMsg(std::string line) {
    m_strRetMsg = std::move(line);
    const char first = m_strRetMsg.empty() ? '\0' : m_strRetMsg[0];
    // The reply class is the first digit: "550 No such file" gives 5, and an empty or non-digit
    // line gives 0.
    m_nReplyClass = (first >= '0' && first <= '9') ? first - '0' : 0;
}

// A reply that does not come in time ends the session: a late reply must
// never be read as the answer to the next command.
bool CFtpClient::ReadReplyLine(platform::Deadline deadline) {
    if (!DrainControl(deadline)) return false;
    // Waits only while nothing is queued and the connection is open; a closed connection with an
    // empty queue ends in an empty reply and false.
    while (m_replyQueue.empty() && m_control.IsOpen()) {
        if (std::chrono::steady_clock::now() >= deadline || !m_control.WaitReadable(deadline)) {
            Trace("CFtpClient::ReadResponeString - no reply in time; closing the connection");
            EndSession();
            break;
        }
        if (!DrainControl(deadline)) return false;
    }
    if (m_replyQueue.empty()) {
        SetRetMsg("");
        return false;
    }
    SetRetMsg(std::move(m_replyQueue.front()));
    m_replyQueue.pop_front();
    return true;
}

// One deadline for the whole reply, all lines of a multi-line one included:
// a server that keeps sending continuation lines cannot hold us longer.
bool CFtpClient::ReadResponeString() {
    const platform::Deadline deadline = NextDeadline();
    if (!ReadReplyLine(deadline)) return false;
    Trace("CFtpClient::ReadResponeString - m_strRetMsg = " + m_strRetMsg);
    // A fourth byte of "-" opens a multi-line reply. It is read until a line carries the same code
    // followed by a space, for example from "230-Welcome" through "230 Logged on".
    if (m_strRetMsg.size() > 3 && m_strRetMsg[3] == '-') {
        const std::string code = m_strRetMsg.substr(0, 3);
        for (;;) {
            if (!ReadReplyLine(deadline)) return false;
            Trace("CFtpClient::ReadResponeString - m_strRetMsg = " + m_strRetMsg);
            if (m_strRetMsg.size() > 3 && m_strRetMsg[3] == ' ' && m_strRetMsg.compare(0, 3, code) == 0) break;
        }
    }
    return true;
}

bool CFtpClient::WriteCommandString(const std::string& command) {
    // An empty command sends nothing and counts as sent.
    if (command.empty()) return true;
    if (HoldsLineBreakOrNul(command)) {
        SetRetMsg("Command refused: its argument holds a line break or NUL byte");
        Trace("CFtpClient::WriteCommandString - refused a command holding a line break or NUL");
        return false;
    }
    // The line end is added only here, and the check above keeps an argument from carrying a
    // second command.
    const std::string line = command + "\r\n";
    Trace("CFtpClient::WriteCommandString - strOutputString = " + ShownCommand(command));
    int error = 0;
    if (!m_control.IsOpen() || !m_control.SendAll(line.data(), line.size(), NextDeadline(), &error)) {
        Trace("CFtpClient::WriteCommandString2: send failed: " + platform::SocketErrorText(error));
        SetRetMsg("Network error");
        EndSession();
        return false;
    }
    return true;
}

bool CFtpClient::SendCommand(const std::string& command, int expectedClass) {
    // With an empty command only a reply is read, as for a server's greeting. A reply of another
    // class is false even though it was read.
    if (!command.empty() && !WriteCommandString(command)) return false;
    return ReadResponeString() && m_nReplyClass == expectedClass;
}

void CFtpClient::EndSession() {
    m_control.Close();
    SetState(FtpState::disconnected);
    m_partialLine.clear();
    m_replyQueue.clear();
}

void CFtpClient::Quit() {
    if (m_control.IsOpen()) {
        const std::string quit = "QUIT\r\n";
        Trace("CFtpClient::WriteCommandString - strOutputString = QUIT");
        // QUIT is sent once and its result is not checked; no reply is read before the session
        // ends.
        m_control.Send(quit.data(), quit.size());
    }
    EndSession();
}

}  // namespace pv
