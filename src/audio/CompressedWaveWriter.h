#pragma once
// Writes the destination of a conversion: the RIFF WAVE form with "fmt ",
// "fact" (MPEG only), "data" and the tag block, in that order, each chunk
// completed before the next.  A destination that is not finished is removed.
// Every failure here is one of the destination (it cannot be made or written:
// a full disk, a folder without permission), never of the audio; its
// message gives the system's reason on its last line.
#include <cstdint>
#include <string>

#include "audio/RiffWriter.h"
#include "audio/WaveFormat.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Status.h"

namespace pv::audio {

class CompressedWaveWriter {
public:
    // files: how the destination's path is mapped.
    explicit CompressedWaveWriter(platform::HostFiles files) : m_files(files) {}
    ~CompressedWaveWriter() { Abandon(); }
    CompressedWaveWriter(const CompressedWaveWriter&) = delete;
    CompressedWaveWriter& operator=(const CompressedWaveWriter&) = delete;

    // Creates the file and writes everything up to the start of the samples.
    Status Begin(const std::string& path, const WaveFormat& format);
    Status WriteSamples(const std::string& bytes);
    // Completes the data chunk, adds the tag block (when not empty), the
    // RIFF size and the sample count of the "fact" chunk, and closes.
    Status Finish(int64_t sampleCount, const std::string& tagBlock, bool withTags);
    // Closes and removes an unfinished file.
    void Abandon();

private:
    Status Fail(const std::string& message, const Status& cause = Status::OK());
    Status WriteFact();
    Status WriteTags(const std::string& tagBlock);

    platform::HostFiles m_files;
    platform::File m_file;
    RiffWriter m_riff{m_file};
    std::string m_path;
    bool m_hasFact = false;
    int64_t m_factValueOffset = 0;
    bool m_finished = false;
};

}  // namespace pv::audio
