/*
 * Tracks the write position itself instead of asking the file, so every byte must pass through
 * Write for offsets to stay right. Begin writes the id, a zero size and any list type, then pushes
 * the size field's offset onto a stack. End pops the innermost offset, derives the size from the
 * current position, pads odd data, seeks back to patch the size and seeks again to the end.
 * WriteChunk is Begin, Write and End in one call.
 */
#include "audio/RiffWriter.h"

#include "audio/ByteOrder.h"

namespace pv::audio {

namespace {
constexpr int64_t kMaxChunkSize = 0xFFFFFFFFLL;

// A chunk the format cannot hold, or a position lost: no cause the system
// could name, so the failure carries no text of its own.
Status Malformed() { return Status::InvalidArgument({}); }
Status Unpositioned() { return Status::IoError({}); }
}  // namespace

Status RiffWriter::Begin(const std::string& id, const std::string& listType) {
    if (id.size() != 4 || (!listType.empty() && listType.size() != 4)) return Malformed();
    std::string header = id;
    AppendLE32(header, 0);
    header += listType;
    // The size field sits 4 bytes after the chunk's start, just past the id. It is taken before
    // Write moves m_position on.
    const int64_t sizeField = m_position + 4;
    if (Status written = Write(header); !written.ok()) return written;
    // Pushed only after the header is written, so a failed Begin leaves no open chunk behind.
    m_open.push_back(sizeField);
    return Status::OK();
}

Status RiffWriter::Write(const void* data, int64_t count) {
    if (Status written = m_file.Write(data, count); !written.ok()) return written;
    m_position += count;
    return Status::OK();
}

Status RiffWriter::End() {
    if (m_open.empty()) return Malformed();
    const int64_t sizeField = m_open.back();
    m_open.pop_back();
    // Counts everything after the size field, the list type included. For example, a chunk begun
    // at 12 has its size field at 16; after 16 data bytes the position is 36, so the size is 36 -
    // 20 = 16. The pad byte comes after this and is not counted.
    const int64_t size = m_position - (sizeField + 4);
    if (size > kMaxChunkSize) return Malformed();
    if (size & 1) {
        const char pad = 0;
        if (Status written = Write(&pad, 1); !written.ok()) return written;
    }
    unsigned char bytes[4];
    PutLE32(bytes, static_cast<uint32_t>(size));
    // Writes straight to the file so m_position stays at the chunk's end, then seeks back there
    // for the next write.
    if (m_file.Seek(sizeField, platform::File::fromBegin) != sizeField) return Unpositioned();
    if (Status written = m_file.Write(bytes, 4); !written.ok()) return written;
    return m_file.Seek(m_position, platform::File::fromBegin) == m_position ? Status::OK() : Unpositioned();
}

Status RiffWriter::WriteChunk(const std::string& id, const std::string& data) {
    if (Status begun = Begin(id); !begun.ok()) return begun;
    if (Status written = Write(data); !written.ok()) return written;
    return End();
}

}  // namespace pv::audio
