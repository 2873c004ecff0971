/*
 * Reads a WAVE file's format, data length, tags (from the last INFO list with a readable ICMT
 * comment) and an optional cart chunk into the header, then derives cue times, fades, dates and
 * day parts from the tag strings. Writing tags back replaces everything after the data chunk with
 * one LIST/INFO/ICMT chunk and rewrites the RIFF size. BuildTagBlock takes the day-parts tag from
 * m_dayParts rather than from the stored string, so changes made to m_dayParts reach the file.
 */
#include "audio/AudioFileHeader.h"

#include "audio/ByteOrder.h"
#include "platform/File.h"

namespace pv {

namespace {

// These are the caps passed to ReadData for the comment and the cart chunk.
constexpr int64_t kMaxCommentBytes = 16 * 1024 * 1024;
constexpr int64_t kMaxCartBytes = 64 * 1024 * 1024;

}  // namespace

// Deriving from the empty tags gives the derived fields their values from the start.
CAudioFileHeader::CAudioFileHeader(Reporter* reporter) : m_pReporter(reporter) { DeriveValues(); }

// The file path and the derived dates and day parts are left alone here; ReadHeader re-derives the
// latter after reading.
void CAudioFileHeader::Clear() {
    for (auto& value : m_strTags) value.clear();
    m_nIntroTimeMs = m_nOutroTimeMs = 0;
    m_nIntroFade = m_nOutroFade = 0;
    m_nLengthSeconds = 0;
    m_nLengthMs = 0;
    m_nSampleRate = 0;
    m_format = audio::WaveFormat();
    m_cart = audio::CartChunk();
    m_strEntireCartChunk.clear();
    m_cartProperties = audio::CartProperties();
    m_bDataCutShort = false;
}

bool CAudioFileHeader::ReadHeader(const platform::HostFiles& files, const std::string& path) {
    Clear();
    m_strFilePath = path;
    const bool ok = ReadChunks(files);
    // Values are derived even when reading fails, so tags read before the failure still count.
    DeriveValues();
    return ok;
}

bool CAudioFileHeader::ReadChunks(const platform::HostFiles& files) {
    platform::File file;
    if (!files.Open(file, m_strFilePath, platform::File::modeRead).ok()) return false;
    audio::RiffReader riff(file);
    audio::RiffChunk wave, fmt, data;
    std::string bytes;
    if (!riff.FindForm("WAVE", wave) || !riff.FindChunk(wave, "fmt ", fmt)) return false;
    // Only the base size of the format chunk is read here.
    if (!riff.ReadStart(fmt, audio::WaveFormat::kBaseSize, bytes) || !m_format.Parse(bytes)) return false;
    // The sample rate is kept even if the data chunk then cannot be found.
    m_nSampleRate = m_format.samplesPerSec;
    if (!riff.FindChunk(wave, "data", data)) return false;
    // A data chunk running past the file's end marks the header as cut short and fails, with no
    // length, tags or cart read.
    if (data.End() > riff.FileSize()) {
        m_bDataCutShort = true;
        return false;
    }
    // With a zero byte rate the length stays 0. For example, 1,764,000 bytes at 176,400 bytes/s
    // gives 10,000 ms and 10 s; 10,499 ms rounds to 10 s and 10,500 ms to 11 s.
    if (m_format.avgBytesPerSec != 0) {
        m_nLengthMs = data.size * 1000 / m_format.avgBytesPerSec;
        m_nLengthSeconds = static_cast<int>((m_nLengthMs + 500) / 1000);
    }
    // Tag problems never fail the read; only the cart result does.
    ReadTags(riff, wave);
    return ReadCart(riff, wave);
}

// Tags are written back after the data, so a file may also hold an INFO list
// before it (another program's, or one with older tags): the last list with a
// readable comment holds the tags.
void CAudioFileHeader::ReadTags(audio::RiffReader& riff, const audio::RiffChunk& wave) {
    audio::RiffChunk rest = wave, info, comment;
    std::string text;
    bool found = false;
    while (rest.size > 0 && riff.FindChunk(rest, "INFO", info)) {
        std::string candidate;
        if (riff.FindChunk(info, "ICMT", comment) && riff.ReadData(comment, kMaxCommentBytes, candidate)) {
            text = std::move(candidate);
            found = true;
        }
        // The next search starts after this list, padded to even: a list ending at 1001 resumes at
        // 1002, and the search runs to the end of the WAVE form.
        rest.dataOffset = audio::PadToEven(info.End());
        rest.size = wave.End() - rest.dataOffset;
    }
    if (found) m_strTags = ParseAudioTagBlock(text);
}

bool CAudioFileHeader::ReadCart(audio::RiffReader& riff, const audio::RiffChunk& wave) {
    audio::RiffChunk cart;
    std::string bytes;
    // A missing or empty cart chunk is no failure; one that cannot be read is.
    if (!riff.FindChunk(wave, "cart", cart) || cart.size == 0) return true;
    if (!riff.ReadData(cart, kMaxCartBytes, bytes)) return false;
    m_cart = audio::CartChunk(std::move(bytes));
    m_strEntireCartChunk = m_cart.EntireText();
    m_cartProperties = audio::ParseProgramAssociatedData(m_strEntireCartChunk);
    return true;
}

void CAudioFileHeader::DeriveValues() {
    m_nIntroTimeMs = audio::ParseCueTimeMs(m_strTags[tagIntroTime]);
    m_nOutroTimeMs = audio::ParseCueTimeMs(m_strTags[tagOutroTime]);
    m_nIntroFade = audio::FadeCode(m_strTags[tagIntroFade]);
    m_nOutroFade = audio::FadeCode(m_strTags[tagOutroFade]);
    m_tStart = audio::ParseTagDate(m_strTags[tagStartDate], false);
    m_tStop = audio::ParseTagDate(m_strTags[tagStopDate], true);
    m_dayParts = audio::DecodeDayParts(m_strTags[tagDayPart]);
}

std::string CAudioFileHeader::BuildTagBlock() const {
    AudioTagValues values = m_strTags;
    // The stored day-parts string is replaced by the encoding of m_dayParts.
    values[tagDayPart] = audio::EncodeDayParts(m_dayParts);
    return BuildAudioTagBlock(values);
}

// Copies the path, the tags from tagDescription through tagModificationDate plus album and year,
// and the cue, fade and length values. The format, sample rate and cart are not copied, and
// nothing is re-derived.
void CAudioFileHeader::CopyValues(const CAudioFileHeader& other) {
    m_strFilePath = other.m_strFilePath;
    for (int tag = tagDescription; tag <= tagModificationDate; ++tag) m_strTags[tag] = other.m_strTags[tag];
    m_strTags[tagAlbum] = other.m_strTags[tagAlbum];
    m_strTags[tagYear] = other.m_strTags[tagYear];
    m_nIntroTimeMs = other.m_nIntroTimeMs;
    m_nOutroTimeMs = other.m_nOutroTimeMs;
    m_nIntroFade = other.m_nIntroFade;
    m_nOutroFade = other.m_nOutroFade;
    m_nLengthSeconds = other.m_nLengthSeconds;
    m_nLengthMs = other.m_nLengthMs;
}

namespace {

std::string TagListChunk(const std::string& block) {
    std::string comment = block;
    // The comment is padded to even length. A 101-byte block becomes 102, giving a LIST size of
    // 114 (4 for "INFO", 8 for the ICMT header) and a 122-byte chunk.
    if (comment.size() & 1) comment += '\0';
    std::string list = "LIST";
    audio::AppendLE32(list, static_cast<uint32_t>(comment.size() + 12));
    list += "INFOICMT";
    audio::AppendLE32(list, static_cast<uint32_t>(comment.size()));
    return list + comment;
}

}  // namespace

bool CAudioFileHeader::WriteTagsToFile(const platform::HostFiles& files, const std::string& path, bool showMessages) {
    const Status written = WriteTags(files, path);
    // The message is reported only when asked for and when a reporter exists.
    if (!written.ok() && showMessages && m_pReporter) m_pReporter->Status(written.message(), true);
    return written.ok();
}

Status CAudioFileHeader::WriteTags(const platform::HostFiles& files, const std::string& path) {
    platform::File file;
    if (!files.Open(file, path, platform::File::modeReadWrite).ok()) return Status::IoError("Error opening wave file.");
    unsigned char start[12];
    if (file.Read(start, 12) != 12 || audio::FourCC(start) != "RIFF" || audio::FourCC(start + 8) != "WAVE") {
        return Status::InvalidArgument("File is not a wave file.");
    }
    // The chunks are found as ReadHeader finds them.  Everything after the
    // data goes, so a format chunk there (the wave rules put it before the
    // data) would go too and leave a file nothing can read: such a file is
    // left as it is.
    audio::RiffReader riff(file);
    audio::RiffChunk wave, format, data;
    wave.id = "RIFF";
    wave.listType = "WAVE";
    wave.dataOffset = 12;
    // The WAVE form spans the RIFF size minus the 4 bytes of "WAVE", starting at offset 12.
    wave.size = static_cast<int64_t>(audio::GetLE32(start + 4)) - 4;
    if (!riff.FindChunk(wave, "data", data) || data.End() > riff.FileSize()) {
        return Status::InvalidArgument("File has no data chunk.");
    }
    if (riff.FindChunk(wave, "fmt ", format) && format.dataOffset > data.dataOffset) {
        return Status::InvalidArgument("File has its format chunk after the data chunk.");
    }
    const int64_t dataEnd = data.End();
    // A pad byte follows data that ends on an odd offset. For example, a data end of 1045 gives a
    // 123-byte tail for a 122-byte list, a new length of 1168 and a RIFF size of 1160.
    std::string tail = (dataEnd & 1) ? std::string(1, '\0') : std::string();
    tail += TagListChunk(BuildTagBlock());
    const int64_t newLength = dataEnd + static_cast<int64_t>(tail.size());
    unsigned char riffSize[4];
    audio::PutLE32(riffSize, static_cast<uint32_t>(newLength - 8));
    // A length beyond the 32-bit RIFF size is refused before anything is written. Otherwise the
    // tail is written, the file is truncated to drop older trailing chunks, and the RIFF size is
    // rewritten, stopping at the first step that fails.
    const bool written = newLength - 8 <= 0xFFFFFFFFLL && file.Seek(dataEnd, platform::File::fromBegin) == dataEnd &&
                         file.Write(tail.data(), static_cast<int64_t>(tail.size())).ok() &&
                         file.Truncate(newLength).ok() && file.Seek(4, platform::File::fromBegin) == 4 &&
                         file.Write(riffSize, 4).ok();
    // Close runs first, so the file is closed even when a step failed.
    if (!file.Close().ok() || !written) return Status::IoError("Error writing wave file.");
    return Status::OK();
}

}  // namespace pv
