/*
 * Encodes a PCM WAV file to WMA. EncodeSource fixes the destination's extension and opens the
 * source with the caller's FTP credentials. It then reads the fixed header layout, loads the
 * profile into a WmaWriter and checks that the writer's one PCM input equals the source, then
 * streams one-second samples and removes a partial output on failure. Each step records its code
 * in m_hrLastResult through Result, which is how Encode gets a code. WmaWriter asks the codec
 * engine which profile values it cannot serve and offers an input format only when there are none.
 */
#include "audio/WmaEncoder.h"

#include <algorithm>
#include <utility>

#include "audio/ByteOrder.h"
#include "audio/CodecEngine.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/TransferProgress.h"

namespace pv {

namespace {

constexpr uint64_t kTimeUnitsPerSecond = 10'000'000;  // sample times count 100 ns
// LoadProfile refuses larger files before allocating a buffer for them.
constexpr int64_t kMaxProfileBytes = 1 << 20;          // saved profiles are a few KB
// A PCM "fmt " chunk holds 16 bytes, 18 with the extra size, 40 at most in
// the extensible form; anything else cannot be a source we accept.
constexpr uint32_t kSmallestFmtSize = 16;
constexpr uint32_t kLargestFmtSize = 40;
// The only sample width the writer offers as input.
constexpr uint16_t kInputBits = 16;

constexpr unsigned kSourceMode = platform::File::modeRead | platform::File::shareDenyNone | platform::File::typeBinary;
constexpr unsigned kProfileMode = platform::File::modeRead | platform::File::shareDenyNone;

constexpr const char* kCantOpen = "Can't open file %s.";
constexpr const char* kCantRead = "Can't read file %s.";
constexpr const char* kNotCorrectFormat = "File is not the correct format: %s.";
constexpr const char* kNoProfile = "Profile does not exist: %s.";
constexpr const char* kNoMatch = "Audio file does not match profile %s.";
constexpr const char* kNoCodecs = "Can't load the audio codecs: ";
constexpr const char* kUnsupported = "Profile %s asks for what the WMA encoder does not support: ";

// The message with the path in it; FTP credentials in the path are never shown.
std::string WithPath(const char* pattern, const std::string& path) {
    std::string text = pattern;
    // Each pattern passed here holds exactly one "%s".
    text.replace(text.find("%s"), 2, WithoutCredentials(path));
    return text;
}

std::string CodecName(uint16_t formatTag) {
    switch (formatTag) {
        case audio::kWmaVoice: return " (WMA Voice)";
        case audio::kWmaVersion1: return " (WMA 1)";
        case audio::kWmaVersion2: return " (WMA 2)";
        case audio::kWmaPro: return " (WMA Pro)";
        case audio::kWmaLossless: return " (WMA Lossless)";
        default: return "";
    }
}

// The values of the profile that the encoders cannot serve, named with the
// profile's own numbers so the operator knows what to change.
std::string UnsupportedText(const audio::WmaProfile& p, unsigned values) {
    const std::string tag = "format tag " + std::to_string(p.formatTag) + CodecName(p.formatTag);
    const std::string channels = std::to_string(p.channels) + (p.channels == 1 ? " channel" : " channels");
    const std::string rate = "sample rate " + std::to_string(p.samplesPerSec) + " Hz";
    const std::string bitRate = "bit rate " + std::to_string(p.bitRate) + " bit/s";
    // The values fail only together, so all four are named in one sentence and any other bits are
    // ignored.
    if (values & audio::kWmaValueCombination)
        return tag + " with " + channels + ", " + rate + " and " + bitRate + " together.";
    std::string text;
    const std::pair<unsigned, const std::string*> parts[] = {{audio::kWmaValueFormatTag, &tag},
                                                             {audio::kWmaValueChannels, &channels},
                                                             {audio::kWmaValueSampleRate, &rate},
                                                             {audio::kWmaValueBitRate, &bitRate}};
    for (const auto& [bit, part] : parts) {
        // For example, the channel and rate bits with 2 channels at 44100 Hz give "2 channels,
        // sample rate 44100 Hz."
        if (values & bit) text += (text.empty() ? "" : ", ") + *part;
    }
    return text + ".";
}

bool EndsWithWma(const std::string& path) {
    // Compares the last four characters without regard to ASCII case, so "SONG.WMA" matches. Paths
    // shorter than the extension never match.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return tail == ".wma";
}

// Reads until count bytes are there or the file gives no more.
template <typename FileType>
int64_t ReadFully(FileType& file, void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const int64_t n = file.Read(static_cast<char*>(buffer) + done, count - done);
        // A read of zero or fewer bytes ends the loop. Callers compare the returned count with
        // count to detect a short file.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// blockAlign and avgBytesPerSec are left out because they follow from these four fields.
bool SameSampleFormat(const audio::WaveFormat& a, const audio::WaveFormat& b) {
    return a.tag == b.tag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.bitsPerSample == b.bitsPerSample;
}

// The PCM the writer takes for a profile: its rate and channels, 16 bits.
audio::WaveFormat PcmInput(const audio::WmaProfile& profile) {
    audio::WaveFormat format;
    format.tag = audio::kFormatPcm;
    format.channels = profile.channels;
    format.samplesPerSec = profile.samplesPerSec;
    format.bitsPerSample = kInputBits;
    // For example, 2 channels give a blockAlign of 4, and at 44100 Hz that is 176400 bytes per
    // second.
    format.blockAlign = static_cast<uint16_t>(profile.channels * (kInputBits / 8));
    format.avgBytesPerSec = profile.samplesPerSec * format.blockAlign;
    return format;
}

}  // namespace

// --- sample slices -------------------------------------------------------------

WmaSample OneSecondSample(uint64_t bytesDone, uint64_t dataSize, uint32_t bytesPerSecond) {
    WmaSample sample;
    sample.offset = bytesDone;
    // A size of 0 marks the end for every caller. It also guards the divisions below against a
    // zero rate.
    if (bytesPerSecond == 0 || bytesDone >= dataSize) return sample;
    // The time is split into quotient and remainder so bytesDone * 10^7 never overflows. For
    // example, at 176400 bytes/s with 400000 bytes of data, the samples start at 0, 176400 and
    // 352800, with sizes 176400, 176400 and 47200 and times 0, 10^7 and 2*10^7.
    sample.size = static_cast<uint32_t>(std::min<uint64_t>(bytesPerSecond, dataSize - bytesDone));
    // bytesDone * 10^7 / bytesPerSecond, rounded down, without overflow.
    sample.time = bytesDone / bytesPerSecond * kTimeUnitsPerSecond +
                  bytesDone % bytesPerSecond * kTimeUnitsPerSecond / bytesPerSecond;
    return sample;
}

std::vector<WmaSample> OneSecondSamples(uint64_t dataSize, uint32_t bytesPerSecond) {
    std::vector<WmaSample> samples;
    for (uint64_t done = 0;;) {
        const WmaSample sample = OneSecondSample(done, dataSize, bytesPerSecond);
        // Every sample before the last has a nonzero size and moves done forward, so the loop
        // ends.
        if (sample.size == 0) return samples;
        samples.push_back(sample);
        done += sample.size;
    }
}

// --- WmaWriter -----------------------------------------------------------------

WmaWriter::WmaWriter(audio::CodecModule& codecs) : m_codecs(codecs) {}
WmaWriter::~WmaWriter() = default;

void WmaWriter::SetProfile(const audio::WmaProfile& profile) {
    // An unfinished stream is dropped without Finish.
    m_output.reset();
    m_profile = profile;
    m_input = {};
    // A new profile needs SetInputProps again before BeginWriting.
    m_inputFormats.clear();
    audio::CodecEngine* engine = nullptr;
    // The engine status is kept for EngineStatus. With no engine, no values count as unsupported
    // and no format is offered.
    m_engineStatus = m_codecs.Engine(engine);
    m_unsupported = engine ? engine->UnsupportedWmaValues(profile) : 0;
    // The writer offers at most one input format.
    if (engine && m_unsupported == 0) m_inputFormats.push_back(PcmInput(profile));
}

// Only input 0 exists.
int WmaWriter::InputFormatCount(int input) const { return input == 0 ? static_cast<int>(m_inputFormats.size()) : 0; }

int32_t WmaWriter::GetInputFormat(int input, int index, audio::WaveFormat& format) const {
    if (index < 0 || index >= InputFormatCount(input)) return kWmaInvalidArgument;
    format = m_inputFormats[static_cast<size_t>(index)];
    return kWmaOk;
}

int32_t WmaWriter::SetInputProps(int input, const audio::WaveFormat& format) {
    // Fails when no format is offered, and otherwise accepts only a format equal to the offered
    // one on tag, channels, rate and bits.
    if (InputFormatCount(input) == 0 || !SameSampleFormat(format, m_inputFormats.front())) return kWmaNoPcmInputFormat;
    m_input = format;
    return kWmaOk;
}

int32_t WmaWriter::SetOutputFilename(const std::string& hostPath) {
    if (hostPath.empty()) return kWmaInvalidArgument;
    m_hostPath = hostPath;
    return kWmaOk;
}

int32_t WmaWriter::BeginWriting() {
    // Needs a PCM input from SetInputProps and an output name from SetOutputFilename.
    if (m_input.tag != audio::kFormatPcm || m_hostPath.empty()) return kWmaInvalidArgument;
    audio::CodecEngine* engine = nullptr;
    m_engineStatus = m_codecs.Engine(engine);
    if (!engine) return kWmaFailed;
    m_output = engine->NewWmaStream();
    // m_output is kept even when Open fails, so Abort can still ask whether a file was created.
    return m_output->Open(m_profile, m_hostPath) ? kWmaOk : kWmaFailed;
}

int32_t WmaWriter::WriteSample(int input, uint64_t time, const uint8_t* data, size_t size) {
    if (!m_output || input != 0) return kWmaInvalidArgument;
    return m_output->Queue(time, data, size) ? kWmaOk : kWmaFailed;
}

int32_t WmaWriter::EndWriting() {
    if (!m_output) return kWmaInvalidArgument;
    // On failure the stream is kept, so Abort can report a created file.
    if (!m_output->Finish()) return kWmaFailed;
    m_output.reset();
    return kWmaOk;
}

bool WmaWriter::Abort() {
    const bool created = m_output && m_output->FileCreated();
    m_output.reset();
    return created;
}

// --- CWMMain -------------------------------------------------------------------

CWMMain::CWMMain(FileAccess& access, audio::CodecModule& codecs) : m_access(access), m_codecs(codecs) {}

CWMMain::~CWMMain() = default;

Status CWMMain::Failed(int32_t code) {
    Result(code);
    return Status::IoError({});
}

Status CWMMain::FailedIfNegative(int32_t code) { return Result(code) < 0 ? Status::IoError({}) : Status::OK(); }

Status CWMMain::FailedWith(const char* pattern, const std::string& path, int32_t code) {
    Result(code);
    return Status::InvalidArgument(WithPath(pattern, path));
}

int32_t CWMMain::Encode(const std::string& sourcePath, std::string& destinationPath, const std::string& profilePath,
                        CFTPFile& fileObject) {
    // Only the code is returned; the outcome's message is dropped.
    EncodeFile(sourcePath, destinationPath, profilePath, fileObject);
    return m_hrLastResult;
}

audio::ConversionOutcome CWMMain::EncodeFile(const std::string& sourcePath, std::string& destinationPath,
                                             const std::string& profilePath, CFTPFile& fileObject) {
    Status encoded = EncodeSource(sourcePath, destinationPath, profilePath, fileObject);
    // Only a failure that happens after a writer exists, with an unloaded engine, counts as being
    // on this system's side. A source that cannot be opened or read never does.
    const bool codecsMissing = !encoded.ok() && m_pWriter && !m_pWriter->EngineStatus().ok();
    return {std::move(encoded), codecsMissing};
}

Status CWMMain::EncodeSource(const std::string& sourcePath, std::string& destinationPath,
                             const std::string& profilePath, CFTPFile& fileObject) {
    // Paths of four characters or fewer, such as ".wma" alone, are refused before the extension
    // check.
    if (destinationPath.size() <= 4) return Failed(kWmaOutOfMemory);
    // The caller keeps the changed path even when encoding later fails.
    if (!EndsWithWma(destinationPath)) destinationPath += ".wma";
    CFTPFile source(m_access);
    source.SetCredentials(fileObject.FtpUser(), fileObject.FtpPassword());
    if (!source.Open(sourcePath, kSourceMode)) return FailedWith(kCantOpen, sourcePath);
    SourceLayout layout;
    // The name is used only for the progress lines.
    SplitFolderAndName(sourcePath, nullptr, &layout.name);
    Status encoded = ReadSourceLayout(source, sourcePath, layout);
    if (encoded.ok()) encoded = PrepareWriter(profilePath, layout.format);
    if (encoded.ok()) encoded = WriteOutput(source, layout, destinationPath);
    // Each failing step has already recorded its own code.
    if (encoded.ok()) Result(kWmaOk);
    return encoded;
}

// "RIFF", size, "WAVE", then "fmt " with a PCM wave format, then the header
// of "data": nothing else may stand between them.
Status CWMMain::ReadSourceLayout(CFTPFile& source, const std::string& sourcePath, SourceLayout& layout) {
    unsigned char head[20];
    // The 20 bytes are the "RIFF" id, the RIFF size, "WAVE", the "fmt " id and its size. The RIFF
    // size is never checked.
    if (ReadFully(source, head, sizeof head) != sizeof head) return FailedWith(kCantRead, sourcePath);
    if (audio::FourCC(head) != "RIFF" || audio::FourCC(head + 8) != "WAVE" || audio::FourCC(head + 12) != "fmt ") {
        return FailedWith(kNotCorrectFormat, sourcePath);
    }
    const uint32_t fmtSize = audio::GetLE32(head + 16);
    if (fmtSize < kSmallestFmtSize || fmtSize > kLargestFmtSize) return FailedWith(kNotCorrectFormat, sourcePath);
    // Reads the pad byte of an odd size as well, so the next read lands on the "data" header. For
    // example, a size of 17 reads 18 bytes.
    std::string fmt(static_cast<size_t>(audio::PadToEven(fmtSize)), '\0');  // with the pad byte of an odd size
    if (ReadFully(source, fmt.data(), static_cast<int64_t>(fmt.size())) != static_cast<int64_t>(fmt.size())) {
        return FailedWith(kCantRead, sourcePath);
    }
    // The pad byte is left out of the parse.
    if (!layout.format.Parse(fmt.substr(0, fmtSize)) || layout.format.tag != audio::kFormatPcm) {
        return FailedWith(kNotCorrectFormat, sourcePath);
    }
    unsigned char data[8];
    if (ReadFully(source, data, sizeof data) != sizeof data) return FailedWith(kCantRead, sourcePath);
    // Any chunk between "fmt " and "data" makes the source unusable.
    if (audio::FourCC(data) != "data") return FailedWith(kNotCorrectFormat, sourcePath);
    // This is the declared size; WriteSamples stops early if the file holds less.
    layout.dataSize = audio::GetLE32(data + 4);
    return Status::OK();
}

Status CWMMain::PrepareWriter(const std::string& profilePath, const audio::WaveFormat& sourceFormat) {
    audio::WmaProfile profile;
    // Passes on LoadProfile's code so it stays the last result instead of kWmaFailed.
    if (LoadProfile(profilePath, profile) < 0) return FailedWith(kNoProfile, profilePath, m_hrLastResult);
    if (GetWriter() < 0) return Status::IoError({});
    m_pWriter->SetProfile(profile);
    audio::WaveFormat input;
    // The cause is named in order: codecs not loaded, then the profile values the encoders cannot
    // serve. Otherwise the failure has no words.
    if (FindPcmInputFormat(*m_pWriter, 0, input) < 0) {
        if (const Status& engine = m_pWriter->EngineStatus(); !engine.ok())
            return Status::IoError(kNoCodecs + engine.message());
        if (const unsigned values = m_pWriter->UnsupportedValues(); values != 0)
            return Status::InvalidArgument(WithPath(kUnsupported, profilePath) + UnsupportedText(profile, values));
        return Status::InvalidArgument({});
    }
    if (Status accepted = FailedIfNegative(m_pWriter->SetInputProps(0, input)); !accepted.ok()) return accepted;
    // The encoder never resamples, so the source must equal the profile's PCM input.
    if (!SameSampleFormat(input, sourceFormat)) return FailedWith(kNoMatch, profilePath);
    return Status::OK();
}

Status CWMMain::WriteOutput(CFTPFile& source, const SourceLayout& layout, const std::string& destinationPath) {
    std::string hostPath;
    // The writer creates its file through a host path, so a destination without one cannot be
    // written.
    if (!m_access.Host().ToHostPath(destinationPath, hostPath).ok()) return Failed(kWmaPathNotFound);
    if (Status named = FailedIfNegative(m_pWriter->SetOutputFilename(hostPath)); !named.ok()) return named;
    Status written = FailedIfNegative(m_pWriter->BeginWriting());
    if (written.ok()) written = WriteSamples(source, layout);
    if (written.ok()) written = FailedIfNegative(m_pWriter->EndWriting());
    // Abort runs after any failure from BeginWriting on. The file is removed only when the stream
    // had created it.
    if (!written.ok() && m_pWriter->Abort()) m_access.Host().RemoveFile(destinationPath);
    return written;
}

// One second of audio per sample, the last one less; a data chunk that
// declares more than the file holds ends where the file does.
Status CWMMain::WriteSamples(CFTPFile& source, const SourceLayout& layout) {
    const audio::WaveFormat& f = layout.format;
    // One second of bytes, for example 2 * 16 * 44100 / 8 = 176400. A rate of zero makes the first
    // sample empty, so nothing is written and the call still succeeds.
    const uint32_t bytesPerSecond = (static_cast<uint32_t>(f.channels) * f.bitsPerSample * f.samplesPerSec) >> 3;
    std::vector<uint8_t> buffer(bytesPerSecond);
    TransferProgress progress(m_access.GetReporter(), m_access.Clock(), "Converting " + layout.name, layout.dataSize);
    for (uint64_t bytesDone = 0;;) {
        const WmaSample sample = OneSecondSample(bytesDone, layout.dataSize, bytesPerSecond);
        if (sample.size == 0) return Status::OK();
        const int64_t got = ReadFully(source, buffer.data(), sample.size);
        // A source that ends before its declared size counts as finished, not failed.
        if (got <= 0) return Status::OK();
        // A short read queues only the bytes it got. Because time comes from bytesDone, the next
        // sample's time matches the bytes actually written.
        const int32_t queued = m_pWriter->WriteSample(0, sample.time, buffer.data(), static_cast<size_t>(got));
        if (Status written = FailedIfNegative(queued); !written.ok()) return written;
        bytesDone += static_cast<uint64_t>(got);
        progress.Update(static_cast<int64_t>(bytesDone));
    }
}

int32_t CWMMain::LoadProfile(const std::string& profilePath, audio::WmaProfile& profile) {
    platform::File file;
    // An unopenable profile gives kWmaInvalidArgument, which PrepareWriter passes on.
    if (!m_access.Host().Open(file, profilePath, kProfileMode).ok()) return Result(kWmaInvalidArgument);
    const int64_t size = file.Size();
    // A negative size means the size could not be read.
    if (size < 0 || size > kMaxProfileBytes) return Result(kWmaInvalidData);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (ReadFully(file, bytes.data(), size) != size) return Result(kWmaInvalidData);
    return Result(audio::ParseWmaProfile(bytes, profile) ? kWmaOk : kWmaInvalidData);
}

int32_t CWMMain::GetWriter() {
    // Created once and reused for the encoder's whole life.
    if (!m_pWriter) m_pWriter = std::make_unique<WmaWriter>(m_codecs);
    return Result(kWmaOk);
}

int32_t CWMMain::FindPcmInputFormat(WmaWriter& writer, int input, audio::WaveFormat& format) {
    const int count = writer.InputFormatCount(input);
    for (int index = 0; index < count; ++index) {
        audio::WaveFormat candidate;
        // A failing GetInputFormat ends the search with its own code.
        if (Result(writer.GetInputFormat(input, index, candidate)) < 0) return m_hrLastResult;
        if (candidate.tag == audio::kFormatPcm) {
            format = candidate;
            return Result(kWmaOk);
        }
    }
    // Also reached when the writer offers no formats at all.
    return Result(kWmaNoPcmInputFormat);
}

}  // namespace pv
