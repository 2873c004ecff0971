#pragma once
// Joins two PCM WAV files of the same format into one, with a gap of silence
// between them, on the byte level.  Each input is "RIFF", "WAVE", a "fmt "
// chunk of 16 or 18 bytes with format tag 1, then the "data" chunk.  The
// output holds the second file's format record, the joined samples and the
// chunks that followed one file's data (its tags): the second's unless the
// caller asks for the first's.
#include <string>

#include "platform/FileSystem.h"
#include "platform/Status.h"

namespace pv {

class CAudioFileMerge {
public:
    // Whose chunks after the data (text tags) the joined file carries.
    enum class TagsFrom { second, first };

    // files: how the paths are mapped.
    explicit CAudioFileMerge(platform::HostFiles files) : m_files(files) {}

    // Writes first + silence + second to outputPath, which may be one of the
    // inputs: the output is written to a temporary file in its folder and
    // renamed over it only when complete, so a failure changes nothing.  A
    // failure names both inputs and says why.
    Status Merge(const std::string& firstPath, const std::string& secondPath, const std::string& outputPath,
                 int silenceMs, TagsFrom tags = TagsFrom::second);

private:
    platform::HostFiles m_files;
};

}  // namespace pv
