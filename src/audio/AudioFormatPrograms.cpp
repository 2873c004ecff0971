/*
 * Reads the "Exe" and "Ext" keys of one numbered program under a ProfileBatch, so both write-backs
 * form one file replacement, and completes a bare program name with the batch folder.
 * SuffixExtension takes the extension a suffix brings.
 */
#include "audio/AudioFormatPrograms.h"

#include <optional>

#include "config/SettingsReads.h"

namespace pv {

namespace {

constexpr const char* kSection = "Audio Formats";

}  // namespace

AudioFormatProgram ReadAudioFormatProgram(ProfileFiles* files, const std::string& settingsFile, int number,
                                          const std::string& compressionBatchFolder) {
    std::optional<ProfileFiles> own;  // made only when no files are given
    // With no files given, a cache of this call's own is made and used.
    ProfileFiles& settings = files ? *files : own.emplace();
    // Both keys are written back in one replacement of the file.
    ProfileBatch batch(settings, settingsFile);
    SettingsReader reads(settings, settingsFile);
    AudioFormatProgram format;
    format.program = reads.String(kSection, std::to_string(number) + " Exe", "echo");
    format.suffix = reads.String(kSection, std::to_string(number) + " Ext", "mp3");
    // A backslash anywhere or a leading "/" counts as a folder; "bin/lame" does not and still gets
    // the batch folder in front.
    const bool hasFolder =
        format.program.find('\\') != std::string::npos || (!format.program.empty() && format.program.front() == '/');
    // Plain concatenation: "lame" becomes the folder text followed by "lame", so the folder must
    // end in a separator.
    if (!hasFolder) format.program = compressionBatchFolder + format.program;
    return format;
}

std::string SuffixExtension(const std::string& suffix) {
    const size_t dot = suffix.rfind('.');
    // A separator after the last dot means the dot lies in a folder name: "dir.v2/out" gives no
    // extension.
    if (dot == std::string::npos || suffix.find_first_of("\\/", dot) != std::string::npos) return {};
    return suffix.substr(dot);
}

}  // namespace pv
