/*
 * Builds, stores and reads the format list file, then chooses a destination format from it.
 * CandidateFormats lists PCM and MPEG records for a source. BuildFormatList writes them behind a
 * key record made from the source. ReadList accepts a file only when it starts with that key.
 * GetDestFormat reads the list, rebuilding it when it is missing or belongs to another source, and
 * ChooseFormat picks the record whose sample rate, then byte rate, lies nearest the request.
 */
#include "audio/FormatList.h"

#include "audio/ByteOrder.h"
#include "audio/MpegAudio.h"
#include "platform/File.h"

namespace pv::audio {

namespace {

constexpr uint32_t kPcmRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr uint32_t kMpeg1Rates[] = {32000, 44100, 48000};
constexpr uint32_t kMpeg2Rates[] = {16000, 22050, 24000};
constexpr uint32_t kMaxPcmRate = 384000;
constexpr int kMaxPcmChannels = 8;
// Lists above 1 MiB are not read, so they are rebuilt instead.
constexpr int64_t kMaxListBytes = 1 << 20;

// kbit/s of each layer and version.
constexpr uint32_t kMpeg1Layer2[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
// Both tables have 14 entries, and AddMpeg takes their size from its template parameter.
constexpr uint32_t kMpeg1Layer3[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kMpeg2BitRates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// MPEG-1 Layer 2 allows only some bit rates per channel mode.
bool Layer2Allows(int channels, uint32_t kbps) {
    // For mono, every rate up to 192 kbit/s passes, which is 10 of the 14.
    if (channels == 1) return kbps <= 192;
    // For two channels, 64 passes and so does everything from 96 up, which drops 32, 48, 56 and
    // 80.
    return kbps == 64 || kbps >= 96;
}

WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.tag = kFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    // For example, 2 channels at 16 bits give a block of 4 bytes, and at 44100 Hz that is 176400
    // bytes per second.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

uint16_t PcmBits(uint16_t sourceBits) {
    // Any other depth (12, 0 or 64 bits, say) is offered as 16-bit PCM.
    return sourceBits == 8 || sourceBits == 16 || sourceBits == 24 || sourceBits == 32 ? sourceBits : 16;
}

void AddPcm(const WaveFormat& source, std::vector<WaveFormat>& out) {
    // Sources outside 1 to 8 channels get no PCM records at all.
    if (source.channels < 1 || source.channels > kMaxPcmChannels) return;
    const uint16_t bits = PcmBits(source.bitsPerSample);
    bool sourceRateListed = false;
    for (uint32_t rate : kPcmRates) {
        out.push_back(PcmFormat(source.channels, rate, bits));
        sourceRateListed = sourceRateListed || rate == source.samplesPerSec;
    }
    // A rate outside the seven common ones is added once, if it is within range: a 96000 Hz source
    // gets 8 PCM records, while one at 0 Hz or above 384000 Hz gets only the 7.
    if (!sourceRateListed && source.samplesPerSec > 0 && source.samplesPerSec <= kMaxPcmRate) {
        out.push_back(PcmFormat(source.channels, source.samplesPerSec, bits));
    }
}

// The rates array always has three entries, and the bit rate table's length N is deduced.
template <size_t N>
void AddMpeg(int layer, int channels, const uint32_t (&rates)[3], const uint32_t (&kbpsList)[N], bool mpeg1,
             std::vector<WaveFormat>& out) {
    for (uint32_t rate : rates) {
        for (uint32_t kbps : kbpsList) {
            if (layer == 2 && mpeg1 && !Layer2Allows(channels, kbps)) continue;
            out.push_back(MpegDestinationFormat(layer, channels, rate, kbps * 1000));
        }
    }
}

// The first record of a list made for the source: the source's record, with
// more than 32 bits per sample taken as 16.
std::string ListKey(const WaveFormat& source) {
    WaveFormat key = source;
    // The key must match what a list built for an identical source starts with, so the same
    // capping of depths above 32 bits is applied both when writing and when checking.
    if (key.bitsPerSample > 32) key.bitsPerSample = 16;
    return key.Serialize();
}

bool ReadRecord(const std::string& bytes, size_t& at, WaveFormat& out) {
    // The 16-bit count at byte 16 of a record gives its extra bytes. A record that does not fit in
    // full, trailing fragments included, ends the reading without an error.
    if (bytes.size() - at < static_cast<size_t>(WaveFormat::kBaseSize)) return false;
    const size_t extra = GetLE16(reinterpret_cast<const unsigned char*>(bytes.data()) + at + 16);
    const size_t length = WaveFormat::kBaseSize + extra;
    if (bytes.size() - at < length) return false;
    out.Parse(bytes.substr(at, length));
    at += length;
    return true;
}

// The list's first record and its candidates, when the file holds a list
// made for this source.
bool ReadList(const platform::HostFiles& files, const std::string& listPath, const WaveFormat& source, std::vector<WaveFormat>& candidates) {
    platform::File file;
    if (!files.Open(file, listPath, platform::File::modeRead).ok()) return false;
    const int64_t size = file.Size();
    // A negative size is treated as a failed Size call.
    if (size < 0 || size > kMaxListBytes) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (file.Read(bytes.data(), size) != size) return false;
    const std::string wanted = ListKey(source);
    // A file shorter than the key, or one made for another source, fails here, so GetDestFormat
    // rebuilds it.
    if (bytes.compare(0, wanted.size(), wanted) != 0) return false;
    candidates.clear();
    size_t at = wanted.size();
    // A valid key with no whole records after it yields an empty list, and ChooseFormat then finds
    // nothing.
    for (WaveFormat record; ReadRecord(bytes, at, record);) candidates.push_back(record);
    return true;
}

uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::vector<WaveFormat> CandidateFormats(const WaveFormat& source) {
    std::vector<WaveFormat> out;
    AddPcm(source, out);
    // MPEG records are only offered for mono and stereo sources.
    if (source.channels == 1 || source.channels == 2) {
        AddMpeg(2, source.channels, kMpeg1Rates, kMpeg1Layer2, true, out);
        AddMpeg(2, source.channels, kMpeg2Rates, kMpeg2BitRates, false, out);
        AddMpeg(3, source.channels, kMpeg1Rates, kMpeg1Layer3, true, out);
        AddMpeg(3, source.channels, kMpeg2Rates, kMpeg2BitRates, false, out);
    }
    return out;
}

bool BuildFormatList(const platform::HostFiles& files, const std::string& listPath, const WaveFormat& source) {
    std::string bytes = ListKey(source);
    for (const WaveFormat& candidate : CandidateFormats(source)) bytes += candidate.Serialize();
    // Truncated only once the lock is ours, never under another writer.
    platform::File file;
    // modeNoTruncate keeps another process's list intact until shareExclusive has been granted.
    // Only after that does Truncate(0) empty the file.
    const unsigned mode = platform::File::modeCreate | platform::File::modeNoTruncate | platform::File::modeWrite |
                          platform::File::shareExclusive;
    if (!files.Open(file, listPath, mode).ok()) return false;
    const bool written = file.Truncate(0).ok() && file.Write(bytes).ok();
    // The file is closed even when writing failed, and both the close and the write must succeed.
    return file.Close().ok() && written;
}

bool ChooseFormat(const WaveFormat& source, const FormatRequest& request, const std::vector<WaveFormat>& candidates,
                  WaveFormat& out) {
    // Without a bit rate or a ratio, the target is a very large byte rate, so the nearest record
    // is the one with the highest byte rate.
    uint64_t targetBytes = 99999999;
    if (request.bitRate != 0) targetBytes = request.bitRate / 8;
    else if (request.ratio >= 2) targetBytes = source.avgBytesPerSec / static_cast<uint32_t>(request.ratio);
    const uint64_t targetRate = request.lockSampleRate ? request.sampleRate : source.samplesPerSec;
    const WaveFormat* best = nullptr;
    for (const WaveFormat& c : candidates) {
        if (c.tag != request.formatNumber) continue;
        if (best) {
            const uint64_t rate = Distance(c.samplesPerSec, targetRate);
            const uint64_t bestRate = Distance(best->samplesPerSec, targetRate);
            const bool nearerBytes = Distance(c.avgBytesPerSec, targetBytes) < Distance(best->avgBytesPerSec, targetBytes);
            // Rate distance decides first. On equal rate distance a later record replaces the best
            // only when it is strictly nearer in bytes. For example, with a target of 44100 Hz and
            // 16000 bytes, a 44100 Hz record at 16000 bytes per second beats one at 24000, and of
            // two equal records the first is kept.
            if (rate > bestRate || (rate == bestRate && !nearerBytes)) continue;
        }
        best = &c;
    }
    if (!best) return false;
    out = *best;
    return true;
}

bool GetDestFormat(const platform::HostFiles& files, const WaveFormat& source, const FormatRequest& request, const std::string& listPath,
                   WaveFormat& out) {
    std::vector<WaveFormat> candidates;
    if (!ReadList(files, listPath, source, candidates)) {
        // The list is read again after building, so a list that could not be written or read back
        // makes the choice fail.
        if (!BuildFormatList(files, listPath, source) || !ReadList(files, listPath, source, candidates)) return false;
    }
    return ChooseFormat(source, request, candidates, out);
}

}  // namespace pv::audio
