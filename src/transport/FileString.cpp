/*
 * Buffers reads of one platform::File so that lines are found by scanning memory. FillBuffer tops
 * the buffer up, FindLineFeed and TakeBuffered consume it, and Read and both ReadLine forms are
 * built from those three. m_index and m_count mark the unread bytes. The file has already passed
 * those bytes, so Write, Flush, Seek and GetPosition first give back or subtract m_count. A failed
 * write is kept in m_writeFailure until CloseFile reports it, and a failed read sets m_readFailed.
 */
#include "transport/FileString.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pv {

CFileString::CFileString(platform::HostFiles files)
    : m_files(files), m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

// The platform file closes itself; a derived class's Close is not reachable
// from here, and nobody is left to hear a close failure anyway.
CFileString::~CFileString() = default;

Status CFileString::OpenFile(const std::string& path, unsigned mode) {
    // The qualified call closes through this class even in a derived object, and the status of
    // that close is dropped.
    CFileString::CloseFile();
    if (Status opened = m_files.Open(m_file, path, mode); !opened.ok()) return opened;
    m_path = path;
    return Status::OK();
}

Status CFileString::CloseFile() {
    DiscardBuffer();
    const Status closed = m_file.Close();
    // A close failure is reported in place of an earlier write failure; both are then cleared, so
    // the next Open starts with no failure remembered.
    const Status result = closed.ok() ? m_writeFailure : closed;
    m_writeFailure = Status::OK();
    m_readFailed = false;
    m_path.clear();
    return result;
}

void CFileString::DiscardBuffer() {
    m_index = 0;
    m_count = 0;
}

int64_t CFileString::TakeBuffered(char* destination, int64_t count) {
    const int64_t n = std::min(m_count, count);
    if (n <= 0) return 0;
    std::memcpy(destination, m_buffer.get() + m_index, static_cast<size_t>(n));
    m_index += n;
    m_count -= n;
    // Rewinding an emptied buffer lets the next FillBuffer read into the whole buffer without a
    // memmove.
    if (m_count == 0) m_index = 0;
    return n;
}

void CFileString::FillBuffer() {
    // Example: with 12000 bytes buffered nothing is read. With 5000 bytes buffered from index
    // 15000, they move to the front and up to 15000 more bytes are read behind them.
    if (m_count > kRefillThreshold) return;
    if (m_index > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_index, static_cast<size_t>(m_count));
        m_index = 0;
    }
    const int64_t n = m_file.Read(m_buffer.get() + m_count, kBufferSize - m_count);
    if (n < 0) {
        DiscardBuffer();  // a read error counts as no data at all
        m_readFailed = true;
        return;
    }
    m_count += n;
}

const char* CFileString::FindLineFeed() const {
    if (m_count <= 0) return nullptr;
    const void* hit = std::memchr(m_buffer.get() + m_index, '\n', static_cast<size_t>(m_count));
    return static_cast<const char*>(hit);
}

int64_t CFileString::Read(void* destination, int64_t count) {
    if (count <= 0 || destination == nullptr) return 0;
    char* out = static_cast<char*>(destination);
    int64_t total = TakeBuffered(out, count);
    const int64_t wanted = count - total;
    // Example: 8000 wanted with 3000 buffered leaves 5000, which goes through a refilled buffer.
    // 9000 wanted with 3000 buffered leaves 6000, which is read from the file directly.
    if (wanted > kDirectReadSize) {
        // The buffer is empty here, so the physical position is the logical one.
        const int64_t n = m_file.Read(out + total, wanted);
        if (n < 0) m_readFailed = true;
        return n < 0 ? total : total + n;
    }
    if (wanted > 0) {
        FillBuffer();
        total += TakeBuffered(out + total, wanted);
    }
    return total;
}

bool CFileString::Write(const void* data, int64_t count) {
    // Flush first moves the file back by the buffered bytes so the write lands at the logical
    // position; bad arguments and a failed flush are remembered as an I/O error for Close.
    if (count < 0 || (count > 0 && data == nullptr) || !Flush()) return NoteWriteFailure(Status::IoError({}));
    if (count == 0) return m_file.IsOpen();
    return NoteWriteFailure(m_file.Write(data, count));
}

int64_t CFileString::ReadAt(int64_t offset, void* destination, int64_t count) {
    return m_file.ReadAt(offset, destination, count);
}

bool CFileString::WriteAt(int64_t offset, const void* data, int64_t count) {
    return NoteWriteFailure(m_file.WriteAt(offset, data, count));
}

bool CFileString::NoteWriteFailure(Status written) {
    if (written.ok()) return true;
    m_writeFailure = std::move(written);
    return false;
}

bool CFileString::Flush() {
    bool ok = true;
    // Steps back by the read-ahead: with 300 bytes buffered this is a seek of -300 from the
    // current position.
    if (m_count > 0) ok = m_file.Seek(-m_count, platform::File::fromCurrent) >= 0;
    DiscardBuffer();
    return ok;
}

int64_t CFileString::Seek(int64_t offset, int origin) {
    if (origin < seekBegin || origin > seekEnd) return -1;
    if (origin == seekCurrent) {
        // The file is ahead of the caller by the buffered bytes.
        if (offset < std::numeric_limits<int64_t>::min() + m_count) {
            DiscardBuffer();
            return -1;
        }
        offset -= m_count;
    }
    DiscardBuffer();
    return m_file.Seek(offset, static_cast<platform::File::SeekFrom>(origin));
}

int64_t CFileString::SeekToBegin() { return Seek(0, seekBegin); }

int64_t CFileString::GetPosition() {
    const int64_t physical = m_file.Position();
    if (physical < 0) {
        DiscardBuffer();
        return -1;
    }
    // Example: the file is at 20000 with 1500 unread bytes buffered, so the caller has consumed
    // 18500.
    return physical - m_count;
}

bool CFileString::ReadLine(std::string& text) {
    text.clear();
    bool gotData = false;
    for (;;) {
        const char* lineFeed = FindLineFeed();
        if (lineFeed == nullptr) {
            FillBuffer();
            lineFeed = FindLineFeed();
        }
        // Nothing buffered even after a refill means the end of the file, and a last line without
        // a line feed still counts as a line.
        if (m_count == 0) return gotData;
        gotData = true;
        const char* start = m_buffer.get() + m_index;
        if (lineFeed == nullptr) {
            // No line end yet: keep this part and read on.
            text.append(start, static_cast<size_t>(m_count));
            DiscardBuffer();
            continue;
        }
        const int64_t length = lineFeed - start;
        text.append(start, static_cast<size_t>(length));
        // Steps past the line feed itself; a carriage return left at the end is then dropped, so
        // "ab\r\n" gives "ab".
        m_index += length + 1;
        m_count -= length + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
    }
}

char* CFileString::ReadLine(char* buffer, int64_t size) {
    if (buffer == nullptr || size <= 0) return nullptr;
    const int64_t room = size - 1;
    int64_t used = 0;
    while (used < room) {
        const char* lineFeed = FindLineFeed();
        if (lineFeed == nullptr) {
            FillBuffer();
            lineFeed = FindLineFeed();
        }
        if (m_count == 0) break;
        // The count includes the line feed, so a line taken whole ends the call. Example: size 4
        // and "hello\n" give "hel", and the next call gives "lo\n".
        const int64_t lineBytes =
            lineFeed ? lineFeed - (m_buffer.get() + m_index) + 1 : m_count;
        const int64_t taken = TakeBuffered(buffer + used, std::min(lineBytes, room - used));
        used += taken;
        if (lineFeed != nullptr && taken == lineBytes) break;
    }
    buffer[used] = '\0';
    return used > 0 ? buffer : nullptr;
}

bool CFileString::WriteText(const std::string& text) {
    const auto lineFeeds = std::count(text.begin(), text.end(), '\n');
    std::string out;
    // Reserves room for one extra carriage return per line feed, so the string grows only once.
    out.reserve(text.size() + static_cast<size_t>(lineFeeds));
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return Write(out.data(), static_cast<int64_t>(out.size()));
}

}  // namespace pv
