// One conversion through AudioCompressor, timed by bench/audio/run.
// Usage: audio_bench SOURCE DESTINATION FORMAT BITRATE SHARE FORMAT_LIST
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/AudioCompressor.h"
#include "audio/CodecEngine.h"
#include "platform/FileSystem.h"

int main(int argc, char** argv) {
    // Anything other than exactly six arguments prints the usage and exits with 2. That keeps it
    // apart from 1, which means the conversion itself failed.
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION FORMAT BITRATE SHARE FORMAT_LIST\n", argv[0]);
        return 2;
    }
    std::string destination = argv[2];
    pv::CAudioFileHeader header;
    const pv::platform::HostFiles host;
    // The header is read before the clock starts, so its cost stays out of the timing. When the
    // read fails, Compress gets a null header instead.
    const bool tagged = header.ReadHeader(host, argv[1]);
    pv::audio::CodecModule codecs;
    pv::AudioCompressor compressor(codecs, pv::platform::DefaultClock(), host);
    compressor.SetShare(std::atoi(argv[5]));
    // The timed span covers only the Compress call; the header, codecs and compressor are all set
    // up before it.
    const auto start = std::chrono::steady_clock::now();
    const pv::Status compressed = compressor.Compress(argv[1], destination, std::atoi(argv[3]), std::atoi(argv[4]), 0,
                                                      argv[6], false, 0, tagged ? &header : nullptr)
                                        .status;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!compressed.ok()) {
        std::fprintf(stderr, "audio_bench: %s\n", compressed.message().c_str());
        return 1;
    }
    std::printf("%s %.3f s\n", destination.c_str(), seconds);
    return 0;
}
