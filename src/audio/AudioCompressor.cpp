/*
 * Converts one source into a RIFF WAVE destination, in this order: the format number renames the
 * destination path, the source opens as a WAVE file or else as raw MPEG, and the destination
 * format comes from the format list. Then a writer is begun, the codec engine is loaded, and a
 * transcoder is opened. ConvertData feeds the source's data to the transcoder one block at a time,
 * writing each block's output, and checks the decode at the end. Failures of the writer or of
 * codec loading are marked as this system's side; source problems come back as plain outcomes.
 */
#include "audio/AudioCompressor.h"

#include <cstring>
#include <vector>

#include "audio/CodecEngine.h"
#include "audio/MpegAudio.h"
#include "audio/RiffReader.h"

namespace pv {

namespace {

// The cap is the 18-byte extended format record plus the most extra bytes its 16-bit size field
// can declare.
constexpr int64_t kMaxFormatBytes = 18 + 65535;
// Damaged frames let through: a few anywhere (one burst of bad bytes can
// cost the parser several frames before it finds the stream again), or one
// in ten of a long source.
constexpr int64_t kDamagedAllowed = 4;
constexpr int64_t kDamagedShareAllowed = 10;

// Whether the decoder made the source's audio of it.  The decoder skips what
// it cannot use, so bytes that only look like audio (a few MPEG frames ahead
// of text, another codec's data under an MPEG name) give a short sliver of
// sound without an error.  A source is refused when frames are damaged
// beyond the allowance, or when the audio decoded accounts for less than
// half of its data (less than half the duration its size promises at the
// stream's own bit rate).
Status DecodedCleanly(const audio::DecodeCount& count, int64_t dataSize, const std::string& path) {
    const std::string start = "Compress: Source file " + path + " does not decode cleanly: ";
    // A source is refused only when both limits are passed. With 30 frames, 5 damaged is refused
    // (5 > 4 and 5 > 30/10 = 3). With 200 frames, 15 damaged passes (15 is not over 20).
    if (count.damaged > kDamagedAllowed && count.damaged > count.packets / kDamagedShareAllowed) {
        return Status::InvalidArgument(start + std::to_string(count.damaged) + " of its " +
                                       std::to_string(count.packets) + " audio frames are damaged.");
    }
    // Exactly half passes. With 1,000,000 bytes of data, 500,000 decoded bytes passes and 400,000
    // is refused.
    if (count.audioBytes * 2 < dataSize) {
        return Status::InvalidArgument(start + "its audio accounts for only " + std::to_string(count.audioBytes) +
                                       " of its " + std::to_string(dataSize) + " bytes of data.");
    }
    return Status::OK();
}

}  // namespace

// Where the coded data lies in the opened file. isWave also marks a WAVE file whose chunks were
// bad, so that no MPEG search follows and the size check in Compress applies.
struct AudioCompressor::Source {
    std::string path;
    audio::WaveFormat format;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
    bool isWave = false;
};

// Only a three-letter extension is replaced, since the dot must be fourth from the end: "a.mp3"
// becomes "a.wav", while "a.flac" becomes "a.flac.wav". An unknown format leaves path untouched.
bool AudioCompressor::DestinationName(std::string& path, int formatNumber) {
    const char* extension = nullptr;
    switch (formatNumber) {
        case 0:
        case audio::kFormatPcm: extension = ".wav"; break;
        case audio::kFormatMpeg: extension = ".mp2"; break;
        case audio::kFormatMpegLayer3: extension = ".mp3"; break;
        default: return false;
    }
    if (path.size() >= 4 && path[path.size() - 4] == '.') path.erase(path.size() - 4);
    path += extension;
    return true;
}

namespace {

// The WAVE form's format record and samples; a failure saying why when the
// file is a WAVE file without them.  found tells whether it is one at all
// (when it is not, the failure has no message).
Status ReadWaveSource(platform::File& file, const std::string& path, audio::WaveFormat& format,
                      audio::RiffChunk& data, bool& found) {
    audio::RiffReader riff(file);
    audio::RiffChunk wave, fmt;
    found = riff.FindForm("WAVE", wave);
    // The empty-message NotFound lets OpenSource go on and look for raw MPEG.
    if (!found) return Status::NotFound({});
    if (!riff.FindChunk(wave, "fmt ", fmt)) {
        return Status::InvalidArgument("Compress: Can't find FMT chunk in source file " + path +
                                       ". We can't determine it's format.");
    }
    std::string bytes;
    // At most kMaxFormatBytes of the format chunk are read. A read or parse failure refuses the
    // source.
    if (!riff.ReadData(fmt, kMaxFormatBytes, bytes) || !format.Parse(bytes))
        return Status::InvalidArgument("Compress: Error trying to read the FMT chuck of source file " + path + ".");
    if (!riff.FindChunk(wave, "data", data)) {
        return Status::InvalidArgument("Compress: Error trying to read the DATA chuck of source file " + path +
                                       ". It must not have any audio data.");
    }
    return Status::OK();
}

}  // namespace

// A source that is neither a WAVE file nor MPEG audio fails without a
// message of its own.
Status AudioCompressor::OpenSource(const std::string& path, platform::File& file, Source& source) {
    source.path = path;
    if (!m_files.Open(file, path, platform::File::modeRead).ok())
        return Status::IoError("Compress: Can't open source file " + path + ".");
    audio::RiffChunk data;
    // source.isWave is set here from the RIFF form alone, even when the WAVE chunks turn out bad.
    Status wave = ReadWaveSource(file, path, source.format, data, source.isWave);
    if (wave.ok()) {
        source.dataOffset = data.dataOffset;
        source.dataSize = data.size;
        return wave;
    }
    // A WAVE file with a missing or bad chunk fails with its own message rather than being
    // searched for MPEG frames.
    if (source.isWave) return wave;
    audio::RawMpegStream stream;
    const auto found = audio::LocateRawMpeg(file, stream);
    if (found == audio::RawMpegResult::unreadable)
        return Status::IoError("Compress: Can't read source file " + path + ".");
    if (found != audio::RawMpegResult::ok) return Status::InvalidArgument({});
    // For raw MPEG, the format and data position come from the stream the search located.
    source.format = stream.format;
    source.dataOffset = stream.dataOffset;
    source.dataSize = stream.dataSize;
    return Status::OK();
}

audio::ConversionOutcome AudioCompressor::Compress(const std::string& sourcePath, std::string& destinationPath,
                                                   int formatNumber, int bitRate, int ratio,
                                                   const std::string& formatListPath, bool lockSampleRate,
                                                   int sampleRate, const CAudioFileHeader* sourceHeader) {
    // The caller's destination path gets its new extension before the source is even opened. An
    // unknown format fails before any file is touched.
    if (!DestinationName(destinationPath, formatNumber)) {
        return {Status::InvalidArgument("Compress: Invalid destination audio file format " +
                                       std::to_string(formatNumber) + ".")};
    }
    platform::File in;
    Source source;
    if (Status opened = OpenSource(sourcePath, in, source); !opened.ok()) return {opened};
    audio::FormatRequest request;
    request.formatNumber = formatNumber;
    // A bit rate or sample rate of zero or less becomes 0, meaning none.
    request.bitRate = bitRate > 0 ? static_cast<uint32_t>(bitRate) : 0;
    request.ratio = ratio;
    request.lockSampleRate = lockSampleRate;
    request.sampleRate = sampleRate > 0 ? static_cast<uint32_t>(sampleRate) : 0;
    audio::WaveFormat destination;
    // The format list is rebuilt from the source format only when the first lookup fails, and the
    // lookup is then tried once more. A failed rebuild or a second miss refuses the conversion.
    if (!audio::GetDestFormat(m_files, source.format, request, formatListPath, destination) &&
        (!audio::BuildFormatList(m_files, formatListPath, source.format) ||
         !audio::GetDestFormat(m_files, source.format, request, formatListPath, destination))) {
        return {Status::InvalidArgument("Compress: Error trying to get the dest format block")};
    }
    // Only a WAVE source's declared data is checked against the file size. For example, data at
    // offset 44 with size 1000 needs a file of at least 1044 bytes.
    if (source.isWave && source.dataOffset + source.dataSize > in.Size()) {
        return {Status::InvalidArgument("Compress: Source file too small to hold source data. Source file " +
                                        sourcePath + ". It must not have all the audio data.")};
    }
    return WriteDestination(in, source, destination, destinationPath, sourceHeader);
}

audio::ConversionOutcome AudioCompressor::WriteDestination(platform::File& in, const Source& source,
                                                           const audio::WaveFormat& destination,
                                                           const std::string& path,
                                                           const CAudioFileHeader* sourceHeader) {
    using audio::ConversionOutcome;
    audio::CompressedWaveWriter out(m_files);
    if (Status begun = out.Begin(path, destination); !begun.ok()) return ConversionOutcome::OurSide(std::move(begun));
    audio::CodecEngine* engine = nullptr;
    if (Status loaded = m_codecs.Engine(engine); !loaded.ok())
        return ConversionOutcome::OurSide(
            Status::IoError("Compress: Can't load the audio codecs: " + loaded.message()));
    const std::unique_ptr<audio::Transcoder> transcoder = engine->NewTranscoder();
    // A transcoder that cannot open comes back as a plain outcome, not this system's side; only
    // writer and codec-loading failures are marked OurSide.
    switch (transcoder->Open(source.format, destination)) {
        case audio::CodecOpen::ok: break;
        case audio::CodecOpen::notPossible:
            return {Status::InvalidArgument(
                "Compress: Error compression of these formats is not possible on this system.")};
        case audio::CodecOpen::failed: return {Status::InvalidArgument("Compress: Error opening audio stream.")};
    }
    // A conversion failure is returned as ConvertData marked it, keeping its side.
    if (ConversionOutcome converted = ConvertData(in, source, *transcoder, out); !converted.status.ok())
        return converted;
    // Without a header, an empty tag block is written and Finish is told there is no header.
    const std::string tags = sourceHeader ? sourceHeader->BuildTagBlock() : std::string();
    Status finished = out.Finish(transcoder->SamplesEncoded(), tags, sourceHeader != nullptr);
    return finished.ok() ? ConversionOutcome{} : ConversionOutcome::OurSide(std::move(finished));
}

audio::ConversionOutcome AudioCompressor::ConvertData(platform::File& in, const Source& source,
                                                      audio::Transcoder& transcoder, audio::CompressedWaveWriter& out) {
    // The buffer holds the whole data when that is under one block. A 100,000-byte source gets a
    // 100,000-byte buffer; a 1 MB source gets 163,840. The codec padding comes on top.
    const int64_t capacity = source.dataSize < kBlockBytes ? source.dataSize : kBlockBytes;
    std::vector<unsigned char> buffer(static_cast<size_t>(capacity) + audio::kCodecInputPadding);
    if (in.Seek(source.dataOffset, platform::File::fromBegin) != source.dataOffset)
        return {Status::IoError("Compress: Error reading audio stream.")};
    std::string encoded;
    int64_t remaining = source.dataSize;
    size_t leftover = 0;
    // The throttle pauses before every block but the first, then marks the start of busy time.
    for (bool first = true;; first = false) {
        if (!first) m_throttle.Pause();
        m_throttle.StartBusy();
        // Bytes the transcoder left unconsumed stay at the buffer's front, so only the rest of the
        // capacity is filled. For example, with 1000 left over, 162,840 bytes are read, or fewer
        // if less remains.
        const int64_t wanted = std::min<int64_t>(remaining, capacity - static_cast<int64_t>(leftover));
        // A zero-length data chunk reads nothing. It makes one pass with size 0 that still calls
        // Finish, and then passes the decode check, since 0 × 2 is not below 0.
        if (wanted > 0 && in.Read(buffer.data() + leftover, wanted) != wanted)
            return {Status::IoError("Compress: Error reading audio stream.")};
        remaining -= wanted;
        // Progress is a file position: with data at offset 44 and size 1000, the last call reports
        // 1044.
        if (m_progress) m_progress(source.dataOffset + source.dataSize - remaining);
        const size_t size = leftover + static_cast<size_t>(wanted);
        // The padding after the valid bytes is zeroed every round, so anything the codec reads
        // past the data is zero.
        std::memset(buffer.data() + size, 0, audio::kCodecInputPadding);
        size_t consumed = 0;
        encoded.clear();
        const bool last = remaining == 0;
        // Finish runs only on the last block, after its Convert, and appends to the same encoded
        // output.
        if (!transcoder.Convert(buffer.data(), size, consumed, encoded) || (last && !transcoder.Finish(encoded)))
            return {Status::InvalidArgument("Compress: Error converting audio stream.")};
        // Unconsumed bytes move to the front, to be completed by the next read.
        leftover = size - consumed;
        std::memmove(buffer.data(), buffer.data() + consumed, leftover);
        if (Status written = out.WriteSamples(encoded); !written.ok())
            return audio::ConversionOutcome::OurSide(std::move(written));
        // The decode check runs only after the whole stream and Finish. Its failure is a plain
        // outcome.
        if (last) return {DecodedCleanly(transcoder.Decoded(), source.dataSize, source.path)};
    }
}

}  // namespace pv
