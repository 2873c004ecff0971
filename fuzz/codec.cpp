// Audio conversion and the audio join on hostile input: the input's first
// byte chooses the source's name (".wav" or ".mp3") and the format to
// convert to (PCM, Layer 2, Layer 3); the rest is the source file.  It is
// converted as a relayed file is (header read, then the compressor through
// the codec module), then joined with a clip, the clip with it, and with
// itself in place, as a story's attached audio is.
//
//  - A conversion that succeeds leaves a WAV file of the format asked for;
//    one that fails leaves no file behind.
//  - A join that succeeds leaves a WAV file of the second file's format; one
//    that fails leaves no output, and an input it was to replace unchanged.
//  - The source is never changed.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzSupport.h"
#include "audio/AudioConverter.h"
#include "audio/AudioFileHeader.h"
#include "audio/AudioFileMerge.h"
#include "audio/CodecEngine.h"
#include "platform/Reporter.h"
#include "transport/FileAccess.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xFFFF)) + Le16(static_cast<uint16_t>(v >> 16)); }

// A tenth of a second of 16-bit mono PCM at 8000 Hz.
std::string Clip() {
    std::string samples;
    for (int i = 0; i < 800; ++i) samples += Le16(static_cast<uint16_t>((i % 40) * 800));
    const std::string format = Le16(1) + Le16(1) + Le32(8000) + Le32(16000) + Le16(2) + Le16(16);
    const std::string chunks = "fmt " + Le32(16) + format + "data" + Le32(static_cast<uint32_t>(samples.size())) + samples;
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

struct Service {
    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::FileAccess access{reporter, clock};
    pv::audio::CodecModule codecs;
    pv::AudioConverter converter{access, codecs, clock, Settings()};

    static pv::AudioConverterSettings Settings() {
        pv::AudioConverterSettings settings;
        settings.workingFolder = pv::fuzz::Scratch().Folder();
        settings.throttlingPercentage = 100;
        return settings;
    }
};

Service& TheService() {
    static Service service = [] {
        fs::create_directories(pv::fuzz::Scratch() / "Pressvane");
        return Service();
    }();
    return service;
}

const int kFormats[] = {1, 80, 85, 1};

void Convert(const std::string& source, int format) {
    Service& service = TheService();
    pv::CAudioFileHeader header;
    header.ReadHeader(pv::platform::HostFiles(), source);
    pv::ConversionTarget to;
    to.format = format;
    to.bitrate = format == 1 ? 0 : 64000;
    std::string target = pv::fuzz::Scratch() / "converted.tmp";
    std::error_code ignored;
    fs::remove(target, ignored);
    const bool converted = service.converter.Convert(to, source, target, "out.wav", header).status.ok();
    if (converted) {
        pv::CAudioFileHeader result;
        PV_FUZZ_CHECK(result.ReadHeader(pv::platform::HostFiles(), target));
        PV_FUZZ_CHECK(result.FormatTag() == format);
        fs::remove(target, ignored);
    } else {
        PV_FUZZ_CHECK(!fs::exists(target));
    }
}

void Join(const std::string& first, const std::string& second, const std::string& output) {
    const std::string before = ReadWholeFile(output);
    const bool existed = fs::exists(output);
    pv::CAudioFileMerge merge{pv::platform::HostFiles()};
    if (merge.Merge(first, second, output, 50).ok()) {
        pv::CAudioFileHeader joined, last;
        PV_FUZZ_CHECK(joined.ReadHeader(pv::platform::HostFiles(), output));
        if (last.ReadHeader(pv::platform::HostFiles(), second)) PV_FUZZ_CHECK(joined.Format().Serialize() == last.Format().Serialize());
    } else {
        PV_FUZZ_CHECK(fs::exists(output) == existed);
        if (existed) PV_FUZZ_CHECK(ReadWholeFile(output) == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int format = kFormats[data[0] & 3];
    const std::string source = pv::fuzz::Scratch() / ((data[0] & 4) ? "in.mp3" : "in.wav");
    const std::string_view bytes = pv::fuzz::AsText(data + 1, size - 1);
    pv::fuzz::WriteWholeFile(source, bytes);
    static const std::string clip = [] {
        const std::string path = pv::fuzz::Scratch() / "clip.wav";
        pv::fuzz::WriteWholeFile(path, Clip());
        return path;
    }();

    Convert(source, format);
    PV_FUZZ_CHECK(ReadWholeFile(source) == bytes);

    std::error_code ignored;
    const std::string joined = pv::fuzz::Scratch() / "joined.wav";
    fs::remove(joined, ignored);
    Join(source, clip, joined);
    fs::remove(joined, ignored);
    Join(clip, source, joined);
    fs::remove(joined, ignored);
    PV_FUZZ_CHECK(ReadWholeFile(source) == bytes);
    Join(source, source, source);
    std::remove(source.c_str());
    return 0;
}
