// File transfers of CFtpClient over passive data connections.
#include <cstdlib>
#include <memory>

#include "platform/Wildcard.h"
#include "transport/FileStore.h"
#include "transport/FtpClient.h"

namespace pv {

namespace {

// Each transfer allocates one buffer of this size on the heap, not on the stack.
constexpr size_t kDataChunk = 256 * 1024;

using ByteProgress = std::function<void(int64_t)>;

// Outcome codes of the data side of a transfer.
constexpr int kDataOk = 0;
// Kept negative and apart from kDataOk. SendFromFile can also return SendAll's own nonzero error
// in place of kDataSocketError.
constexpr int kDataSocketError = -1;
constexpr int kDataLocalFileError = -2;
constexpr int kDataTimedOut = -3;
constexpr int kDataShort = -4;

// Reads one to three decimal digits at at and leaves at just past them. "192" passes, "1000" fails
// on length and "300" fails on range.
bool ReadByte(const std::string& text, size_t& at, long& value) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start || at - start > 3) return false;
    value = std::strtol(text.c_str() + start, nullptr, 10);
    return value <= 255;
}

// The path on the server: "ftp://host:port/path" gives "/path".
std::string ServerPath(const std::string& remote) {
    if (remote.size() >= 7 && platform::EqualsIgnoringCase(remote.substr(0, 6), "ftp://")) {
        const size_t slash = remote.find('/', 6);
        return slash == std::string::npos ? std::string("/") : remote.substr(slash);
    }
    return remote;
}

// The byte count a "150 ... (12345 bytes)" reply announces, or -1.
int64_t AnnouncedSize(const std::string& reply) {
    // Uses the last " bytes)" and the "(" before it. "150 Opening data connection for x (12345
    // bytes)" gives 12345, and any non-digit inside gives -1.
    const size_t bytes = reply.rfind(" bytes)");
    if (bytes == std::string::npos) return -1;
    const size_t open = reply.rfind('(', bytes);
    if (open == std::string::npos) return -1;
    const std::string number = reply.substr(open + 1, bytes - open - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::strtoll(number.c_str(), nullptr, 10);
}

// Runs until the peer closes the connection (a zero-byte receive). received keeps the running
// total, and progress is handed that total after every write.
int ReceiveToFile(platform::TcpSocket& data, WritableFile& file, std::chrono::milliseconds timeout,
                  int64_t& received, const ByteProgress& progress) {
    // Not cleared first: only what a receive filled is ever written out.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kDataChunk);
    for (;;) {
        const platform::TcpSocket::Io io = data.Receive(buffer.get(), kDataChunk);
        if (io.wouldBlock) {
            // The deadline is set fresh for each wait, so the timeout limits idle time, not the
            // whole transfer.
            if (!data.WaitReadable(std::chrono::steady_clock::now() + timeout)) return kDataTimedOut;
            continue;
        }
        if (io.Failed()) return kDataSocketError;
        if (io.bytes == 0) return kDataOk;
        if (!file.Append(buffer.get(), io.bytes).ok()) return kDataLocalFileError;
        received += io.bytes;
        if (progress) progress(received);
    }
}

// Sends chunk by chunk until a read returns zero bytes, and each chunk gets its own deadline.
int SendFromFile(platform::TcpSocket& data, ReadableFile& file, std::chrono::milliseconds timeout,
                 const ByteProgress& progress) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kDataChunk);
    for (int64_t sent = 0;;) {
        int64_t n = 0;
        if (!file.Read(buffer.get(), static_cast<int64_t>(kDataChunk), n).ok()) return kDataLocalFileError;
        if (n == 0) return kDataOk;
        int error = 0;
        if (!data.SendAll(buffer.get(), static_cast<size_t>(n), std::chrono::steady_clock::now() + timeout, &error))
            return error ? error : kDataSocketError;
        sent += n;
        if (progress) progress(sent);
    }
}

}  // namespace

// Parses "(h1,h2,h3,h4,p1,p2)" and allows blanks around each number but nothing else inside. For
// example, (192,168,1,2,19,137) gives port 19*256+137 = 5001.
bool DecodePassiveReply(const std::string& reply, uint32_t& address, uint16_t& port) {
    const size_t open = reply.find('(');
    // With no "(", close stays npos and the reply is rejected.
    const size_t close = open == std::string::npos ? open : reply.find(')', open);
    if (close == std::string::npos) return false;
    const std::string inner = reply.substr(open + 1, close - open - 1);
    long parts[6];
    size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        while (at < inner.size() && inner[at] == ' ') ++at;
        if (!ReadByte(inner, at, parts[i])) return false;
        while (at < inner.size() && inner[at] == ' ') ++at;
        if (i < 5 && (at >= inner.size() || inner[at++] != ',')) return false;
    }
    // Text after the sixth number rejects the reply.
    if (at != inner.size()) return false;
    // Every part is at most 255, so each part fills exactly one byte of the address.
    address = static_cast<uint32_t>((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
    port = static_cast<uint16_t>(parts[4] * 256 + parts[5]);
    return true;
}

Status CFtpClient::EnterPassiveMode(uint32_t& address, uint16_t& port) {
    SetState(FtpState::settingType);
    if (!SendCommand("TYPE I", 2)) return FailTransfer("Failure trying to set Binary mode.");
    Trace("CFtpClient::MoveFile: Set BINARY mode completed Successfully. m_strRetMsg: " + m_strRetMsg);
    SetState(FtpState::enteringPassive);
    if (!SendCommand("PASV", 2)) return FailTransfer("Failure trying to set PASV mode.");
    if (!DecodePassiveReply(m_strRetMsg, address, port))
        return Status::IoError("Failure trying to decode IP address and Port number.");
    Trace("CFtpClient::EstablishDataConnection: IP: " + platform::DottedIpv4(address) + " Port: " +
          std::to_string(port));
    return Status::OK();
}

Status CFtpClient::FailTransfer(const std::string& text) {
    Trace("CFtpClient::MoveFile - " + text);
    return Status::IoError(text);
}

Status CFtpClient::MoveFile(const std::string& remote, FileStore& localStore, const Location& local, bool get,
                            bool refuseLinkedLocal, const ByteProgress& progress) {
    Trace("CFtpClient::MoveFile - Starting");
    // Reset so that after the call, m_transferReached tells whether the server got as far as the
    // RETR or STOR.
    m_transferReached = FtpState::loggedOn;
    const Status status = Transfer(remote, localStore, local, get, refuseLinkedLocal, progress);
    ReturnToIdle();
    return status;
}

// The one way a data connection is opened, for a transfer or a listing:
// "TYPE I", "PASV", the command, the connect to the address the server gave,
// the server's preliminary reply, and TLS on the connection when the control
// connection has it.  The command is sent before the connect, and the
// preliminary reply read after it, so no round trip is waited for twice.
// The outcome says which step failed; data is open only when it did not.
CFtpClient::DataOpening CFtpClient::OpenDataConnection(const std::string& command, FtpState state,
                                                       platform::TcpSocket& data) {
    uint32_t address = 0;
    uint16_t port = 0;
    // The status is kept so that callers can return it for passiveFailed.
    if (m_lastPassive = EnterPassiveMode(address, port); !m_lastPassive.ok()) return DataOpening::passiveFailed;
    if (!WriteCommandString(command)) return DataOpening::commandNotSent;
    SetState(state);
    // A failed connect is only traced. The preliminary reply is still read, and callers then find
    // data not open.
    if (const Status connected = data.Connect(address, port, NextDeadline()); !connected.ok())
        Trace("CFtpClient::EstablishDataConnection: " + connected.message());
    // Only a 1xx reply such as 150 opens the data side.
    if (!ReadResponeString() || m_nReplyClass != 1) {
        data.Close();
        return DataOpening::notOpened;
    }
    // This may close data when TLS fails, so callers still check data.IsOpen().
    SecureDataConnection(data);
    return DataOpening::opened;
}

Status CFtpClient::Transfer(const std::string& remote, FileStore& localStore, const Location& local, bool get,
                            bool refuseLinkedLocal, const ByteProgress& progress) {
    std::unique_ptr<WritableFile> written;
    std::unique_ptr<ReadableFile> read;
    const Status opened =
        get ? localStore.OpenForWrite(local, written) : localStore.OpenForRead(local, refuseLinkedLocal, read);
    // The local file is opened before any command, so a local failure sends nothing to the server.
    if (!opened.ok()) return FailTransfer("Failure trying to open file on local machine.");

    const FtpState sent = get ? FtpState::retrieving : FtpState::storing;
    platform::TcpSocket data;
    const DataOpening opening = OpenDataConnection((get ? "RETR " : "STOR ") + ServerPath(remote), sent, data);
    if (opening == DataOpening::passiveFailed) return m_lastPassive;
    if (opening == DataOpening::commandNotSent) return FailTransfer("Failure trying to Send command string.");
    // From here the server may have created (or cut) the remote file, unless
    // it refused the command outright.
    if (m_nReplyClass != 4 && m_nReplyClass != 5) m_transferReached = sent;
    if (opening == DataOpening::notOpened) return FailTransfer("Failure from trying to Send command string.");
    const int64_t announced = get ? AnnouncedSize(m_strRetMsg) : -1;
    int64_t received = 0;
    // Stays a socket error when the data connection never opened.
    int dataError = kDataSocketError;
    if (data.IsOpen()) {
        dataError = get ? ReceiveToFile(data, *written, m_settings.timeout, received, progress)
                        : SendFromFile(data, *read, m_settings.timeout, progress);
        // After the whole file is sent, shutting down the write side tells the server the file has
        // ended.
        if (!get && dataError == kDataOk) data.ShutdownWrite();
    }
    data.Close();
    // Example: a reply that announced 12345 bytes followed by 12000 received gives kDataShort.
    if (dataError == kDataOk && announced >= 0 && received != announced) dataError = kDataShort;
    read.reset();
    // A failed close counts only when nothing failed before it.
    if (written && !written->Close().ok() && dataError == kDataOk) dataError = kDataLocalFileError;
    // The server's 226 does not make a transfer good that did not end normally.
    const bool confirmed = ReadResponeString() && m_nReplyClass == 2;
    if (confirmed && dataError == kDataOk) {
        Trace("CFtpClient::MoveFile - Success.");
        return Status::OK();
    }
    char code[16];
    // Printed as hex of the unsigned value: kDataShort (-4) shows as FFFFFFFC with a 32-bit
    // unsigned.
    std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(dataError));
    return FailTransfer("Failure during data transfer. m_strRetMsg: " + m_strRetMsg + " DataError: " + code);
}

}  // namespace pv
