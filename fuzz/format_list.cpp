// The audio format list Format.dat: the input is the file as a crash, a
// full disk or another program may leave it; the source format is its first
// record when it holds one (so that the list counts as made for it), else a
// CD-quality PCM source.  Destinations are chosen for PCM, Layer 2 and
// Layer 3 requests.
//
//  - A format chosen has the tag asked for and is a record of the list as
//    it stands afterwards.
//  - The list is either left as it was or rebuilt: then it is the list made
//    for the source, byte for byte.
//  - Asked again, the same format comes back.
#include <fstream>
#include <sstream>
#include <vector>

#include "FuzzSupport.h"
#include "audio/FormatList.h"
#include "audio/WaveFormat.h"

namespace {

using pv::audio::WaveFormat;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

size_t RecordLength(std::string_view bytes, size_t at) {
    if (bytes.size() - at < static_cast<size_t>(WaveFormat::kBaseSize)) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const size_t length = WaveFormat::kBaseSize + (b[16] | (b[17] << 8));
    return bytes.size() - at < length ? 0 : length;
}

// The records of a list after its first (the source's).
std::vector<std::string> Records(std::string_view bytes) {
    std::vector<std::string> records;
    size_t at = RecordLength(bytes, 0);
    if (at == 0) return records;
    for (size_t length; (length = RecordLength(bytes, at)) > 0; at += length)
        records.emplace_back(bytes.substr(at, length));
    return records;
}

WaveFormat SourceOf(std::string_view bytes) {
    WaveFormat source;
    if (const size_t length = RecordLength(bytes, 0); length > 0 && source.Parse(std::string(bytes.substr(0, length))))
        return source;
    source = WaveFormat{};
    source.tag = pv::audio::kFormatPcm;
    source.channels = 2;
    source.samplesPerSec = 44100;
    source.avgBytesPerSec = 176400;
    source.blockAlign = 4;
    source.bitsPerSample = 16;
    return source;
}

const pv::audio::FormatRequest kRequests[] = {
    {pv::audio::kFormatPcm, 0, 0, false, 0},
    {pv::audio::kFormatMpeg, 128000, 0, false, 0},
    {pv::audio::kFormatMpegLayer3, 0, 10, false, 0},
    {pv::audio::kFormatMpegLayer3, 64000, 0, true, 22050},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = pv::fuzz::AsText(data, size);
    const std::string path = pv::fuzz::Scratch() / "Format.dat";
    const std::string fresh = pv::fuzz::Scratch() / "Fresh.dat";
    const WaveFormat source = SourceOf(bytes);
    std::remove(fresh.c_str());
    PV_FUZZ_CHECK(pv::audio::BuildFormatList(pv::platform::HostFiles(), fresh, source));
    const std::string rebuilt = ReadWholeFile(fresh);

    pv::fuzz::WriteWholeFile(path, bytes);
    for (const pv::audio::FormatRequest& request : kRequests) {
        WaveFormat chosen;
        const bool found = pv::audio::GetDestFormat(pv::platform::HostFiles(), source, request, path, chosen);
        const std::string list = ReadWholeFile(path);
        PV_FUZZ_CHECK(list == bytes || list == rebuilt);
        if (!found) continue;
        PV_FUZZ_CHECK(chosen.tag == request.formatNumber);
        bool listed = false;
        for (const std::string& record : Records(list)) listed = listed || record == chosen.Serialize();
        PV_FUZZ_CHECK(listed);
        WaveFormat again;
        PV_FUZZ_CHECK(pv::audio::GetDestFormat(pv::platform::HostFiles(), source, request, path, again));
        PV_FUZZ_CHECK(again.Serialize() == chosen.Serialize());
    }
    return 0;
}
