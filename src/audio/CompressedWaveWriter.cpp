#include "audio/CompressedWaveWriter.h"

#include "audio/ByteOrder.h"
#include "platform/FileSystem.h"

namespace pv::audio {

// The failure, then on the next line its cause as the system gave it ("No
// space left on device"), when there is one: the cause given, else that of
// the last write that failed.
Status CompressedWaveWriter::Fail(const std::string& message, const std::string& cause) {
    const std::string& shown = cause.empty() ? m_file.WriteErrorText() : cause;
    Status failed = Status::IoError(shown.empty() ? message : message + "\n" + shown);
    Abandon();
    return failed;
}

void CompressedWaveWriter::Abandon() {
    if (m_finished || m_path.empty()) return;
    m_file.Close();
    m_files.RemoveFile(m_path);
    m_path.clear();
}

Status CompressedWaveWriter::Begin(const std::string& path, const WaveFormat& format) {
    const std::string where = " in the destination file " + path + ".";
    if (Status opened = m_files.Open(m_file, path, platform::File::modeCreate | platform::File::modeWrite); !opened.ok()) {
        return Fail("Compress: Error creating WAVE chunk" + where, opened.message());
    }
    m_path = path;
    if (!m_riff.Begin("RIFF", "WAVE")) return Fail("Compress: Error creating WAVE chunk" + where);
    if (!m_riff.Begin("fmt ")) return Fail("Compress: Error creating FMT chunk" + where);
    if (!m_riff.Write(format.ChunkBytes())) {
        return Fail("Compress: Error writing FMT chunk to the destination file " + path + ".");
    }
    if (!m_riff.End()) return Fail("Compress: Error ascending out of FMT chunk" + where);
    m_hasFact = format.tag == kFormatMpeg || format.tag == kFormatMpegLayer3;
    if (m_hasFact) {
        if (Status fact = WriteFact(); !fact.ok()) return fact;
    }
    if (!m_riff.Begin("data")) return Fail("Compress: Error creating DATA chunk" + where);
    return Status::OK();
}

Status CompressedWaveWriter::WriteFact() {
    const std::string where = " in the destination file " + m_path + ".";
    if (!m_riff.Begin("fact")) return Fail("Compress: Error creating FACT chunk" + where);
    m_factValueOffset = m_riff.Position();
    if (!m_riff.Write(std::string(4, '\0'))) {
        return Fail("Compress: Error writing FACT chunk to the destination file " + m_path + ".");
    }
    if (!m_riff.End()) return Fail("Compress: Error ascending out of FACT chunk" + where);
    return Status::OK();
}

Status CompressedWaveWriter::WriteSamples(const std::string& bytes) {
    if (bytes.empty() || m_riff.Write(bytes)) return Status::OK();
    return Fail("Compress: Error writing DATA chunk to the destination file " + m_path + ".");
}

Status CompressedWaveWriter::WriteTags(const std::string& tagBlock) {
    if (!m_riff.Begin("LIST", "INFO")) return Fail("Compress: Error creating INFO chunk.");
    if (!m_riff.Begin("ICMT")) return Fail("Compress: Error creating ICMT chunk.");
    if (!m_riff.Write(tagBlock)) return Fail("Compress: Error writing ICMT chunk.");
    if (!m_riff.End()) return Fail("Compress: Error ascending out of ICMT chunk.");
    if (!m_riff.End()) return Fail("Compress: Error ascending out of INFO chunk.");
    return Status::OK();
}

Status CompressedWaveWriter::Finish(int64_t sampleCount, const std::string& tagBlock, bool withTags) {
    if (!m_riff.End()) return Fail("Compress: Error ascending out of DATA chunk.");
    if (withTags) {
        if (Status tags = WriteTags(tagBlock); !tags.ok()) return tags;
    }
    if (!m_riff.End()) return Fail("Compress: Error ascending out of WAVE chunk.");
    if (m_hasFact) {
        if (m_file.Seek(m_factValueOffset, platform::File::fromBegin) != m_factValueOffset) {
            return Fail("Compress: Error seeking to the beginning of the FACT chunk.");
        }
        unsigned char count[4];
        PutLE32(count, sampleCount > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(sampleCount));
        if (!m_file.Write(count, 4)) return Fail("Compress: Error writing to the FACT chunk.");
    }
    if (!m_file.Close()) {
        return Fail("Compress: Error writing DATA chunk to the destination file " + m_path + ".");
    }
    m_finished = true;
    return Status::OK();
}

}  // namespace pv::audio
