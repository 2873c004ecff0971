/*
 * Writes a compressed RIFF WAVE destination through m_riff, a RiffWriter over m_file. Begin
 * creates the file and writes the RIFF form, the "fmt " chunk and, for the two MPEG tags, a "fact"
 * chunk whose four-byte value is zero for now; it then opens the "data" chunk. WriteSamples
 * appends to that chunk. Finish closes it, adds an optional LIST/INFO block, closes the form,
 * seeks back to patch the fact value and closes the file. The calls must come in that order. Every
 * failure goes through Fail, which abandons and removes the file, and only a file whose close
 * succeeded is kept.
 */
#include "audio/CompressedWaveWriter.h"

#include "audio/ByteOrder.h"
#include "platform/FileSystem.h"

namespace pv::audio {

// The failure, then on the next line its cause as the system gave it ("No
// space left on device"), when there is one.
Status CompressedWaveWriter::Fail(const std::string& message, const Status& cause) {
    // An empty cause message (the default Status::OK() cause, for example) leaves the message
    // alone; otherwise the system's reason becomes its last line.
    const std::string& why = cause.message();
    Status failed = Status::IoError(why.empty() ? message : message + "\n" + why);
    // The status is built first, then the file is closed and removed, so a failure never leaves a
    // half-written destination behind.
    Abandon();
    return failed;
}

void CompressedWaveWriter::Abandon() {
    // A finished file is kept, and an empty m_path (never opened, or already abandoned) makes this
    // a no-op, so the destructor after a Fail does nothing twice.
    if (m_finished || m_path.empty()) return;
    // The file is closed before it is removed.
    m_file.Close();
    m_files.RemoveFile(m_path);
    m_path.clear();
}

Status CompressedWaveWriter::Begin(const std::string& path, const WaveFormat& format) {
    const std::string where = " in the destination file " + path + ".";
    if (Status opened = m_files.Open(m_file, path, platform::File::modeCreate | platform::File::modeWrite);
        !opened.ok()) {
        // m_path is still empty here, so this Fail removes nothing: no file was opened.
        return Fail("Compress: Error creating WAVE chunk" + where, opened);
    }
    // From here on Abandon removes the file, because m_path names it.
    m_path = path;
    if (Status done = m_riff.Begin("RIFF", "WAVE"); !done.ok())
        return Fail("Compress: Error creating WAVE chunk" + where, done);
    if (Status done = m_riff.Begin("fmt "); !done.ok()) return Fail("Compress: Error creating FMT chunk" + where, done);
    if (Status done = m_riff.Write(format.ChunkBytes()); !done.ok())
        return Fail("Compress: Error writing FMT chunk to the destination file " + path + ".", done);
    if (Status done = m_riff.End(); !done.ok()) return Fail("Compress: Error ascending out of FMT chunk" + where, done);
    // Only kFormatMpeg and kFormatMpegLayer3 get a "fact" chunk; any other tag goes straight from
    // "fmt " to "data".
    m_hasFact = format.tag == kFormatMpeg || format.tag == kFormatMpegLayer3;
    if (m_hasFact) {
        // WriteFact has already called Fail, so its status is passed on unchanged.
        if (Status fact = WriteFact(); !fact.ok()) return fact;
    }
    if (Status done = m_riff.Begin("data"); !done.ok())
        return Fail("Compress: Error creating DATA chunk" + where, done);
    return Status::OK();
}

Status CompressedWaveWriter::WriteFact() {
    const std::string where = " in the destination file " + m_path + ".";
    if (Status done = m_riff.Begin("fact"); !done.ok())
        return Fail("Compress: Error creating FACT chunk" + where, done);
    // The offset of the four placeholder bytes is kept so that Finish can overwrite them once the
    // sample count is known.
    m_factValueOffset = m_riff.Position();
    if (Status done = m_riff.Write(std::string(4, '\0')); !done.ok())
        return Fail("Compress: Error writing FACT chunk to the destination file " + m_path + ".", done);
    if (Status done = m_riff.End(); !done.ok())
        return Fail("Compress: Error ascending out of FACT chunk" + where, done);
    return Status::OK();
}

Status CompressedWaveWriter::WriteSamples(const std::string& bytes) {
    if (bytes.empty()) return Status::OK();
    if (Status done = m_riff.Write(bytes); !done.ok())
        return Fail("Compress: Error writing DATA chunk to the destination file " + m_path + ".", done);
    return Status::OK();
}

Status CompressedWaveWriter::WriteTags(const std::string& tagBlock) {
    if (Status done = m_riff.Begin("LIST", "INFO"); !done.ok())
        return Fail("Compress: Error creating INFO chunk.", done);
    // One LIST form of type INFO holds a single ICMT chunk with the whole tag block; the two Ends
    // below close ICMT first, then LIST.
    if (Status done = m_riff.Begin("ICMT"); !done.ok()) return Fail("Compress: Error creating ICMT chunk.", done);
    if (Status done = m_riff.Write(tagBlock); !done.ok()) return Fail("Compress: Error writing ICMT chunk.", done);
    if (Status done = m_riff.End(); !done.ok()) return Fail("Compress: Error ascending out of ICMT chunk.", done);
    if (Status done = m_riff.End(); !done.ok()) return Fail("Compress: Error ascending out of INFO chunk.", done);
    return Status::OK();
}

Status CompressedWaveWriter::Finish(int64_t sampleCount, const std::string& tagBlock, bool withTags) {
    // This End closes the innermost open chunk, "data", so that the tag block lands after it
    // inside the RIFF form; the next End closes the form.
    if (Status done = m_riff.End(); !done.ok()) return Fail("Compress: Error ascending out of DATA chunk.", done);
    if (withTags) {
        if (Status tags = WriteTags(tagBlock); !tags.ok()) return tags;
    }
    if (Status done = m_riff.End(); !done.ok()) return Fail("Compress: Error ascending out of WAVE chunk.", done);
    if (m_hasFact) {
        // Seek reports the position it reached, and anything other than the recorded offset counts
        // as a failure, with no system cause.
        if (m_file.Seek(m_factValueOffset, platform::File::fromBegin) != m_factValueOffset) {
            return Fail("Compress: Error seeking to the beginning of the FACT chunk.");
        }
        unsigned char count[4];
        // The 32-bit field is capped rather than wrapped: 5,000,000,000 samples are written as
        // 0xFFFFFFFF, and 1,000,000 as 1,000,000, little-endian.
        PutLE32(count, sampleCount > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(sampleCount));
        if (Status done = m_file.Write(count, 4); !done.ok())
            return Fail("Compress: Error writing to the FACT chunk.", done);
    }
    // A failed close still removes the file, since m_finished is not yet set.
    if (Status closed = m_file.Close(); !closed.ok())
        return Fail("Compress: Error writing DATA chunk to the destination file " + m_path + ".", closed);
    // Set only after a successful close, so neither the destructor nor a later Abandon removes a
    // completed file.
    m_finished = true;
    return Status::OK();
}

}  // namespace pv::audio
