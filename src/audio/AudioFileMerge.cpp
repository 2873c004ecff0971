/*
 * Joins two PCM WAV files in one pass. Each input is opened and its fixed 20-byte RIFF start, "fmt
 * " record and "data" header are read; both must share channels, rate and bit depth. A plan then
 * fixes the silence, joined data and RIFF sizes, and the writer puts out a new header, the first's
 * samples, the silence, the second's samples, a pad byte if needed and the chunks after the tagged
 * input's data. All of this goes to a ".joining" file that is renamed over the output only on
 * success and removed on any failure.
 */
#include "audio/AudioFileMerge.h"

#include <cstdint>
#include <vector>

#include "audio/ByteOrder.h"
#include "audio/WaveFormat.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace pv {

namespace {

// Size of each read, write and silence piece, so no input is ever held in memory whole.
constexpr int64_t kPieceBytes = 32000;
// Chunks after the data that are longer than this are not carried over.
constexpr int64_t kMaxTrailingBytes = 9999;
// The largest value a 32-bit RIFF size field can hold.
constexpr int64_t kMaxRiffSize = 0xFFFFFFFFLL;

struct MergeInput {
    std::string path;
    platform::File file;
    audio::WaveFormat format;
    uint32_t riffSize = 0;
    uint32_t fmtSize = 0;
    int64_t dataSize = 0;
    int64_t dataOffset = 0;

    // Bytes per sample frame: 2 channels of 16 bits give 4.
    int FrameBytes() const { return format.channels * (format.bitsPerSample / 8); }
    // The bytes from the end of the padded data to the end the RIFF size gives (riffSize + 8).
    // Example: riffSize 1036, dataOffset 44, dataSize 900 give 1044 - 944 = 100.
    int64_t TrailingBytes() const { return int64_t{riffSize} + 8 - (dataOffset + audio::PadToEven(dataSize)); }
};

Status CantRead(const std::string& path) { return Status::IoError("Can't read file " + path + "."); }
Status CantWrite(const std::string& path) { return Status::IoError("Can't write file " + path + "."); }
Status WrongLayout(const std::string& path) {
    return Status::InvalidArgument("File is not the correct format: " + path + ".");
}

Status ReadFormat(MergeInput& in) {
    // fmtSize is 16 or 18 here, as OpenInput checked it before this call.
    std::string bytes(in.fmtSize, '\0');
    if (in.file.Read(bytes.data(), in.fmtSize) != in.fmtSize) return CantRead(in.path);
    in.format.Parse(bytes);
    const auto& f = in.format;
    // Only PCM whose samples fill whole bytes is accepted.
    if (f.tag != audio::kFormatPcm || f.channels == 0 || f.bitsPerSample < 8 || f.bitsPerSample % 8 != 0) {
        return Status::InvalidArgument("File is not the correct format.");
    }
    return Status::OK();
}

Status OpenInput(const platform::HostFiles& files, MergeInput& in) {
    if (!files.Open(in.file, in.path, platform::File::modeRead).ok()) return Status::NotFound("Can't open file " + in.path + ".");
    unsigned char start[20];
    // The 20 bytes hold "RIFF", its size, "WAVE", "fmt " and the size of the format record.
    if (in.file.Read(start, 20) != 20) return CantRead(in.path);
    in.riffSize = audio::GetLE32(start + 4);
    in.fmtSize = audio::GetLE32(start + 16);
    if (audio::FourCC(start) != "RIFF" || audio::FourCC(start + 8) != "WAVE" || audio::FourCC(start + 12) != "fmt " ||
        (in.fmtSize != 16 && in.fmtSize != 18)) {
        return WrongLayout(in.path);
    }
    if (Status format = ReadFormat(in); !format.ok()) return format;
    unsigned char data[8];
    // The "data" chunk must follow the format record directly; any other chunk in between makes
    // the file unfit.
    if (in.file.Read(data, 8) != 8) return CantRead(in.path);
    if (audio::FourCC(data) != "data") return WrongLayout(in.path);
    in.dataSize = audio::GetLE32(data + 4);
    // Example: 20 + 16 + 8 puts the samples of a 16-byte format record at offset 44.
    in.dataOffset = 20 + in.fmtSize + 8;
    return Status::OK();
}

// The format tag is not compared, since ReadFormat already requires PCM of both.
bool SameFormat(const MergeInput& a, const MergeInput& b) {
    return a.format.channels == b.format.channels && a.format.samplesPerSec == b.format.samplesPerSec &&
           a.format.bitsPerSample == b.format.bitsPerSample;
}

class MergeWriter {
public:
    MergeWriter(platform::File& out, const std::string& path) : m_out(out), m_path(path), m_buffer(kPieceBytes) {}

    Status Write(const void* data, int64_t count) {
        return m_out.Write(data, count).ok() ? Status::OK() : CantWrite(m_path);
    }
    Status Copy(MergeInput& in, int64_t offset, int64_t count) {
        // Seeks from the start of the file, so Copy can be called in any order on the same input.
        if (in.file.Seek(offset, platform::File::fromBegin) != offset) return CantRead(in.path);
        for (int64_t left = count; left > 0;) {
            const int64_t piece = left < kPieceBytes ? left : kPieceBytes;
            if (in.file.Read(m_buffer.data(), piece) != piece) return CantRead(in.path);
            if (Status written = Write(m_buffer.data(), piece); !written.ok()) return written;
            left -= piece;
        }
        return Status::OK();
    }
    Status Silence(int64_t count, unsigned char value) {
        // One buffer of at most a piece is filled once and written again for each piece; a count
        // of 0 writes nothing.
        std::vector<unsigned char> silence(static_cast<size_t>(count < kPieceBytes ? count : kPieceBytes), value);
        for (int64_t left = count; left > 0;) {
            const int64_t piece = left < kPieceBytes ? left : kPieceBytes;
            if (Status written = Write(silence.data(), piece); !written.ok()) return written;
            left -= piece;
        }
        return Status::OK();
    }

private:
    platform::File& m_out;
    std::string m_path;
    std::vector<char> m_buffer;
};

std::string OutputHeader(const audio::WaveFormat& format, int64_t riffSize, int64_t dataSize) {
    audio::WaveFormat record = format;
    // The extra bytes are dropped, so every output holds a format record of the base size.
    record.extra.clear();
    std::string header = "RIFF";
    audio::AppendLE32(header, static_cast<uint32_t>(riffSize));
    header += "WAVEfmt ";
    audio::AppendLE32(header, audio::WaveFormat::kBaseSize);
    header += record.Serialize();
    header += "data";
    audio::AppendLE32(header, static_cast<uint32_t>(dataSize));
    return header;
}

struct Plan {
    int64_t silenceBytes = 0;
    int64_t joinedSize = 0;
    int64_t trailingBytes = 0;  // carried over, 0 when not
    int64_t riffSize = 0;
};

Plan MakePlan(const MergeInput& first, const MergeInput& second, const MergeInput& tagged, int silenceMs) {
    Plan plan;
    const int64_t frame = second.FrameBytes();
    const int64_t ms = silenceMs > 0 ? silenceMs : 0;
    // Example: 1000 ms at 44100 Hz give 44100 frames; with 4-byte frames that is 176400 bytes.
    const int64_t frames = int64_t{second.format.samplesPerSec} * ms / 1000;  // fits: 32 x 31 bits
    // An absurd frame count is set just past the limit instead of being multiplied, so the size
    // check in Join rejects it without overflow.
    plan.silenceBytes = frames > kMaxRiffSize ? kMaxRiffSize + 1 : frames * frame;
    plan.joinedSize = first.dataSize + plan.silenceBytes + second.dataSize;
    const int64_t trailing = tagged.TrailingBytes();
    // Trailing bytes outside 1..9999 (none, negative when the data claims more than the RIFF
    // holds, or too many) are dropped.
    plan.trailingBytes = trailing >= 1 && trailing <= kMaxTrailingBytes ? trailing : 0;
    // The joined data is padded to even length before the carried chunks are counted.
    plan.riffSize = 38 + audio::PadToEven(plan.joinedSize) + plan.trailingBytes;
    return plan;
}

Status WriteJoined(MergeInput& first, MergeInput& second, MergeInput& tagged, const Plan& plan,
                   platform::File& out, const std::string& outPath) {
    MergeWriter writer(out, outPath);
    const std::string header = OutputHeader(second.format, plan.riffSize, plan.joinedSize);
    // 8-bit PCM is unsigned, so its silence is 0x80; wider samples are signed, so 0 is silence.
    const unsigned char silence = second.format.bitsPerSample == 8 ? 0x80 : 0x00;
    Status written = writer.Write(header.data(), static_cast<int64_t>(header.size()));
    if (written.ok()) written = writer.Copy(first, first.dataOffset, first.dataSize);
    if (written.ok()) written = writer.Silence(plan.silenceBytes, silence);
    if (written.ok()) written = writer.Copy(second, second.dataOffset, second.dataSize);
    // A chunk of odd length is followed by one pad byte, as RIFF keeps chunks on even offsets.
    if (written.ok() && (plan.joinedSize & 1)) {
        const char pad = 0;
        written = writer.Write(&pad, 1);
    }
    // The carried chunks start after the tagged input's padded data, the same point TrailingBytes
    // counts from.
    const int64_t trailingStart = tagged.dataOffset + audio::PadToEven(tagged.dataSize);
    if (written.ok() && plan.trailingBytes != 0) written = writer.Copy(tagged, trailingStart, plan.trailingBytes);
    return written;
}

Status Join(const platform::HostFiles& files, MergeInput& first, MergeInput& second, MergeInput& tagged,
            const std::string& outputPath, int silenceMs) {
    if (Status opened = OpenInput(files, first); !opened.ok()) return opened;
    if (Status opened = OpenInput(files, second); !opened.ok()) return opened;
    if (!SameFormat(first, second)) return Status::InvalidArgument("Files are not the same format.");
    const Plan plan = MakePlan(first, second, tagged, silenceMs);
    // The size is checked before any file is created, so a join that is too large leaves nothing
    // behind.
    if (plan.riffSize > kMaxRiffSize) return Status::InvalidArgument("The joined file would be larger than 4 GB.");
    // The temporary file lies beside the output, which is what lets the rename replace it.
    const std::string temporary = outputPath + ".joining";
    platform::File out;
    if (!files.Open(out, temporary, platform::File::modeCreate | platform::File::modeWrite).ok()) return CantWrite(outputPath);
    Status written = WriteJoined(first, second, tagged, plan, out, outputPath);
    // The file is closed on every path; a failed close counts only when all writes went well.
    const bool closed = out.Close().ok();
    if (written.ok() && !closed) written = CantWrite(outputPath);
    std::string problem;
    if (written.ok()) {
        // The rename's own message is kept as the reason.
        if (Status renamed = files.RenameReplace(temporary, outputPath); !renamed.ok()) written = Status::IoError(renamed.message());
    }
    // Any failure, the rename's included, removes the temporary file and leaves the output as it
    // was.
    if (!written.ok()) files.RemoveFile(temporary);
    return written;
}

}  // namespace

Status CAudioFileMerge::Merge(const std::string& firstPath, const std::string& secondPath,
                              const std::string& outputPath, int silenceMs, TagsFrom tags) {
    MergeInput first, second;
    first.path = firstPath;
    second.path = secondPath;
    // The tagged input is one of the two others, so Join opens it with them.
    MergeInput& tagged = tags == TagsFrom::first ? first : second;
    const Status joined = Join(m_files, first, second, tagged, outputPath, silenceMs);
    if (joined.ok()) return joined;
    return Status::IoError("Can't merge audio files " + firstPath + "\nand " + secondPath + ".\n" + joined.message());
}

}  // namespace pv
