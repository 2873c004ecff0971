// CFTPFile as an open file: FTP files through a temporary local copy, a read
// layer whose line reader accepts every common line end, temporary names
// and the ID.dat numbers.
#include <algorithm>
#include <cstring>
#include <thread>

#include "transport/Credentials.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr int64_t kReadBufferSize = 65536;
constexpr int64_t kRefillBelow = 1024;
constexpr int kMaxNumber = 99999;
constexpr int kLockAttempts = 100;

bool Writable(unsigned mode) { return (mode & 0x3) != platform::File::modeRead; }

}  // namespace

// An FTP file is opened through a local copy, downloaded first unless the
// open makes the file anew.  The error text says how the download went, as
// CopyFile's does.
Status CFTPFile::OpenFtp(const Location& path, unsigned mode) {
    m_tempCopy = Location::ParseWithoutPathChecks(m_access.NewTempCopyName());
    const bool create = mode & platform::File::modeCreate;
    const bool keep = mode & platform::File::modeNoTruncate;
    if (!create || keep) {
        const Status fetched = Copy(path, m_tempCopy);
        m_strErrorText = fetched.message();
        // Starting empty is right only for a file known not to exist:
        // otherwise Close would upload an empty file over the real one.
        if (!fetched.ok() && !(create && ExistState(path) == platform::Existence::absent)) {
            m_access.Trace("CFTPFile::Open - FAILED - FTP file Copy file failed");
            m_access.HostStore().Remove(m_tempCopy);
            m_tempCopy = Location();
            return fetched;
        }
    }
    if (const Status opened = CFileString::OpenFile(m_tempCopy.Path(), mode); !opened.ok()) {
        m_access.Trace("CFTPFile::Open - FAILED - FTP file Local open failed");
        m_access.HostStore().Remove(m_tempCopy);
        m_tempCopy = Location();
        return Status::IoError(opened.message());
    }
    return Status::OK();
}

Status CFTPFile::OpenFile(const Location& path, unsigned mode) {
    if (IsOpen()) Close();
    mode &= ~static_cast<unsigned>(platform::File::typeText);
    if (const Status accepted = Accept(path); !accepted.ok()) {
        m_strErrorText = accepted.message();
        return accepted;
    }
    m_openPath = path;
    m_openMode = mode;
    m_bIsFtp = path.IsFtp();
    Status opened;
    if (m_bIsFtp) opened = OpenFtp(path, mode);
    else if (const Status local = CFileString::OpenFile(path.Path(), mode); !local.ok())
        opened = Status::IoError(local.message());
    if (!opened.ok()) {
        if (!m_bIsFtp) m_access.Trace("CFTPFile::Open - FAILED - Local file Open failed");
        m_openPath = Location();
        return opened;
    }
    m_readBuffer.assign(kReadBufferSize, '\0');
    DropReadLayer();
    m_position = 0;
    m_readLayerUsed = false;
    return Status::OK();
}

Status CFTPFile::CloseFile() {
    const bool uploads = IsOpen() && m_bIsFtp && Writable(m_openMode);
    Status closed = CloseOpenFile();
    if (!closed.ok() || uploads) m_strErrorText = closed.message();
    return closed;
}

// A file whose writing failed is never uploaded: the remote copy stays as it was.
Status CFTPFile::CloseOpenFile() {
    if (!IsOpen()) return Status::OK();
    // A write that failed (a full disk) says why.
    Status closed = CFileString::CloseFile();
    if (!closed.ok())
        closed = Status::IoError("cannot write " + m_openPath.Path() +
                                 (closed.message().empty() ? "." : ": " + closed.message()));
    if (!m_bIsFtp) {
        if (closed.ok() && Writable(m_openMode) && m_access.Settings().updateDateTimeForUncDestinations)
            m_access.HostStore().SetModifiedTime(m_openPath, m_access.Clock().NowSeconds());
    } else {
        if (closed.ok() && Writable(m_openMode)) closed = Copy(m_tempCopy, m_openPath);
        m_access.HostStore().Remove(m_tempCopy);
        m_tempCopy = Location();
    }
    m_openPath = Location();
    DropReadLayer();
    return closed;
}

void CFTPFile::Abandon() {
    if (!IsOpen()) return;
    CFileString::CloseFile();
    if (m_bIsFtp) {
        m_access.HostStore().Remove(m_tempCopy);
        m_tempCopy = Location();
    }
    m_openPath = Location();
    DropReadLayer();
}

bool CFTPFile::SyncData() {
    if (!IsOpen()) return false;
    if (m_bIsFtp) return true;
    const Status synced = BaseFile().SyncData();
    if (synced.ok()) return true;
    m_strErrorText = "cannot flush " + m_openPath.Path() + ": " + synced.message();
    return false;
}

void CFTPFile::DropReadLayer() {
    m_available = 0;
    m_readOffset = 0;
    m_endOfFile = false;
}

// Keeps the unread bytes and reads behind them until at least `wanted` are
// buffered (or the file ends).  The buffer grows for a line longer than it.
bool CFTPFile::FillReadBuffer(int64_t wanted) {
    if (m_available >= wanted || m_endOfFile) return m_available > 0;
    if (m_readOffset > 0 && m_available > 0)
        std::memmove(m_readBuffer.data(), m_readBuffer.data() + m_readOffset, static_cast<size_t>(m_available));
    m_readOffset = 0;
    // Doubling at least, so that waiting for the end of a long run of bytes
    // a byte at a time still reads the file in large blocks.
    if (static_cast<int64_t>(m_readBuffer.size()) < wanted)
        m_readBuffer.resize(std::max(static_cast<size_t>(wanted), 2 * m_readBuffer.size()));
    while (m_available < wanted && !m_endOfFile) {
        const int64_t room = static_cast<int64_t>(m_readBuffer.size()) - m_available;
        const int64_t n = BaseFile().Read(m_readBuffer.data() + m_available, room);
        if (n < 0) NoteReadFailure();
        if (n <= 0) m_endOfFile = true;
        else m_available += n;
        if (n < room) m_endOfFile = true;
    }
    return m_available > 0;
}

int64_t CFTPFile::Read(void* destination, int64_t count) {
    if (!IsOpen() || count < 0) return 0;
    if (!m_readLayerUsed) {
        // Start the read layer where the file stands now.
        m_position = CFileString::GetPosition();
        BaseFile().Seek(m_position, platform::File::fromBegin);
        m_readLayerUsed = true;
    }
    if (!destination) {
        FillReadBuffer(std::min(count, kReadBufferSize));
        return 0;
    }
    if (m_available < count && count < kRefillBelow) FillReadBuffer(count);
    const int64_t fromBuffer = std::min(m_available, count);
    std::memcpy(destination, m_readBuffer.data() + m_readOffset, static_cast<size_t>(fromBuffer));
    m_readOffset += fromBuffer;
    m_available -= fromBuffer;
    m_position += fromBuffer;
    int64_t delivered = fromBuffer;
    if (delivered < count && !m_endOfFile) {
        const int64_t n = BaseFile().Read(static_cast<char*>(destination) + delivered, count - delivered);
        if (n < 0) NoteReadFailure();
        if (n > 0) {
            delivered += n;
            m_position += n;
        }
        if (n < count - fromBuffer) m_endOfFile = true;
        m_available = 0;
        m_readOffset = 0;
    }
    return delivered;
}

// Line ends: LF, CR LF, a lone CR, and LF CR; carriage returns right before a
// line feed belong to its line end ("\r\r\n" is one line end, never a line
// and an empty one).  The line is read whole however long it is, and a line
// end split across a refill is still one line end.
bool CFTPFile::ReadLine(std::string& text) {
    text.clear();
    if (!IsOpen()) return false;
    if (!m_readLayerUsed) Read(nullptr, 0);
    if (!FillReadBuffer(kRefillBelow)) return false;
    for (;;) {
        const char* start = m_readBuffer.data() + m_readOffset;
        int64_t i = 0;
        while (i < m_available && start[i] != '\n' && start[i] != '\r') ++i;
        text.append(start, static_cast<size_t>(i));
        m_readOffset += i;
        m_available -= i;
        m_position += i;
        if (m_available == 0) {
            if (FillReadBuffer(kRefillBelow)) continue;
            return true;  // last line without a line end
        }
        ConsumeLineEnd();
        return true;
    }
}

void CFTPFile::ConsumeRead(int64_t count) {
    m_readOffset += count;
    m_available -= count;
    m_position += count;
}

char CFTPFile::BufferedByte(int64_t index) const {
    return m_readBuffer[static_cast<size_t>(m_readOffset + index)];
}

// At the read offset: a line feed and one carriage return after it, or
// carriage returns up to a line feed, or else a single carriage return.
void CFTPFile::ConsumeLineEnd() {
    if (BufferedByte(0) == '\n') {
        ConsumeRead(1);
        if (FillReadBuffer(1) && BufferedByte(0) == '\r') ConsumeRead(1);
        return;
    }
    int64_t returns = 0;
    for (;;) {
        FillReadBuffer(returns + 1);
        if (m_available <= returns || BufferedByte(returns) != '\r') break;
        ++returns;
    }
    const bool lineFeedFollows = m_available > returns && BufferedByte(returns) == '\n';
    ConsumeRead(lineFeedFollows ? returns + 1 : 1);
}

bool CFTPFile::Write(const void* data, int64_t count) {
    if (m_readLayerUsed) {
        BaseFile().Seek(m_position, platform::File::fromBegin);
        DropReadLayer();
        m_readLayerUsed = false;
    }
    return CFileString::Write(data, count);
}

bool CFTPFile::WriteText(const std::string& text) {
    if (text.empty()) return true;
    if (m_readLayerUsed) {
        BaseFile().Seek(m_position, platform::File::fromBegin);
        DropReadLayer();
        m_readLayerUsed = false;
    }
    return CFileString::WriteText(text);
}

int64_t CFTPFile::Seek(int64_t offset, int origin) {
    if (!m_readLayerUsed) return CFileString::Seek(offset, origin);
    int64_t target = -1;
    if (origin == seekCurrent) target = BaseFile().Seek(m_position + offset, platform::File::fromBegin);
    else if (origin == seekEnd) target = BaseFile().Seek(offset, platform::File::fromEnd);
    else target = BaseFile().Seek(offset, platform::File::fromBegin);
    DropReadLayer();
    if (target >= 0) m_position = target;
    return target;
}

int64_t CFTPFile::GetPosition() { return m_readLayerUsed ? m_position : CFileString::GetPosition(); }

// A new name in the same folder, for writing a file and then renaming it
// into place.  The credentials stay with the name.
bool CFTPFile::MakeTempName(std::string& path) {
    std::string plain = path, user, password;
    if (!TakeCredentials(plain, user, password).ok()) return false;
    const size_t cut = plain.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : plain.substr(0, cut + 1);
    path = folder + "ZZQMTemp" + std::to_string(m_access.NextTempCounter());
    if (!user.empty()) path += "|" + user + "|" + password + "|";
    return true;
}

// The number file is locked while it is read and rewritten, so two services
// sharing a folder never hand out the same number.
// The number file of the folder a path names: through the path's last
// separator (a bare name: the current folder).  Credentials written badly
// are left out, and the number is read without them.
int CFTPFile::NextNumberIn(const Location& folder) {
    CFTPFile numberFile(m_access);
    numberFile.SetCredentials(m_strFtpUser, m_strFtpPassword);
    bool open = false;
    if (!folder.Written().empty()) {
        const std::string& shown = folder.Display();
        const size_t cut = shown.find_last_of("\\/");
        const Location numbers =
            folder.AtPath((cut == std::string::npos ? std::string() : shown.substr(0, cut + 1)) + "ID.dat");
        const unsigned mode = 0xB012;
        for (int attempt = 0; attempt < kLockAttempts && !(open = numberFile.Open(numbers, mode)); ++attempt) {
            if (numbers.IsFtp()) break;
            m_access.Clock().SleepFor(std::chrono::milliseconds(20));
        }
    }
    int number = m_access.FallbackNumber();
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (open && numberFile.ReadAt(0, bytes, 4) == 4) {
        const uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        number = value > kMaxNumber ? 0 : static_cast<int>(value);
    }
    const int next = number + 1 > kMaxNumber ? 0 : number + 1;
    m_access.SetFallbackNumber(next);
    if (open) {
        const unsigned char out[4] = {static_cast<unsigned char>(next & 0xFF), static_cast<unsigned char>((next >> 8) & 0xFF),
                                      static_cast<unsigned char>((next >> 16) & 0xFF), 0};
        numberFile.WriteAt(0, out, 4);
        numberFile.Close();
    }
    return number;
}

std::string CFTPFile::GetNextNumberText(const Location& folder) {
    if (!folder.Problem().ok()) {
        m_strErrorText = folder.Problem().message();
        return {};
    }
    return NumberText(NextNumberIn(folder));
}

int CFTPFile::GetNextNumber(const Location& folder) {
    if (!folder.Problem().ok()) {
        m_strErrorText = folder.Problem().message();
        return -1;
    }
    return NextNumberIn(folder);
}

std::string CFTPFile::NumberText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    return text;
}

}  // namespace pv
