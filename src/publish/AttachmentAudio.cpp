/*
 * Makes the decisions about a story's attached audio: the plan drawn from the alias and route
 * options, whether a name counts as audio, which extension the output will have, and whether the
 * file must be converted. Apart from ExpectedExtension, which reads an operator program's
 * settings, each function works only on names, options and the file's header.
 */
#include "publish/AttachmentAudio.h"

#include "audio/AudioFormatPrograms.h"
#include "transport/FileNames.h"

namespace pv {

namespace {

constexpr int kFormatMpegLayer2 = 80;

// Where a path's name starts: after its last "/" or "\".
size_t NameStart(const std::string& path) {
    // Both separators are accepted, so the same code serves local paths and "/"-style locations.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

AttachmentAudioPlan AttachmentAudioPlan::Of(const StoryFileRecord::AliasOptions& options,
                                            const RouteAudioOptions& route) {
    AttachmentAudioPlan plan;
    plan.target = {options.audioFormat,        options.audioBitrate,         options.audioRatio,
                   options.wmaProfileFilename, route.m_bLockSampleOnDecode, route.m_nLockedSampleRate};
    // If prependAudio is off, prependName stays empty, which later code treats as no clip.
    if (options.prependAudio) plan.prependName = options.audioToPrepend;
    plan.prependSilenceMs = options.audioPrependSilence;
    plan.appendToo = options.appendPrependedAudio;
    plan.appendSilenceMs = options.audioAppendSilence;
    return plan;
}

bool IsAttachedAudioName(const std::string& name) {
    // The extension is taken from the name alone, so a dot in a folder name is not counted.
    const std::string extension = LowerExtension(name.substr(NameStart(name)));
    return extension == ".wav" || extension == ".mp2" || extension == ".mp3";
}

std::string ExpectedExtension(const AttachmentAudioPlan& plan, const AudioConverterSettings& settings) {
    const ConversionTarget& target = plan.target;
    switch (target.Kind()) {
        case AudioConversion::none: return {};
        case AudioConversion::wma: return ".wma";
        case AudioConversion::externalProgram:
        case AudioConversion::compressor: break;
    }
    // A clip, a ratio above 1 or a bit rate sends the file through MPEG encoding. The output
    // extension then follows the format, and any other format keeps the name.
    if (!plan.prependName.empty() || target.ratio > 1 || target.bitrate > 0) {
        if (target.format == kFormatMpegLayer2) return ".mp2";
        if (target.format == kAudioFormatMpegLayer3) return ".mp3";
        return {};
    }
    // Only an operator's program defines a suffix; without that, the compressor keeps the name.
    if (target.Kind() != AudioConversion::externalProgram) return {};
    return SuffixExtension(
        ReadAudioFormatProgram(settings.settingsFiles, settings.settingsFile, target.format, settings.compressionBatchFolder).suffix);
}

bool NeedsConversion(const ConversionTarget& target, const CAudioFileHeader& header) {
    switch (target.Kind()) {
        case AudioConversion::none: return false;
        case AudioConversion::wma: return true;
        case AudioConversion::externalProgram:
        case AudioConversion::compressor: break;
    }
    if (header.FormatTag() != target.format) return true;
    // If the format already matches, the file is still converted when the route locks a sample
    // rate the header does not have.
    return target.lockSampleRate && static_cast<int>(header.SampleRate()) != target.lockedSampleRate;
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = path.substr(NameStart(path));
    const size_t dot = name.rfind('.');
    // ".profile" has no extension, since its only dot is at position 0.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string WithExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    // "clip.wav" with ".mp3" gives "clip.mp3", and "README" with ".mp3" gives "README.mp3".
    return path.substr(0, path.size() - ExtensionOf(path).size()) + extension;
}

}  // namespace pv
