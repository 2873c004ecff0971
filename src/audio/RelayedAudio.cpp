/*
 * Decides whether a relayed audio file needs converting for its route and, if so, converts it into
 * a temporary file. The output path then takes the temporary file's extension, and the MP3 may get
 * tags from an external tool and a name from its cart chunk. A failure on this system's side keeps
 * the input for the next pass; any other failure moves the file as is. NameConvertedOutput applies
 * the same naming to a ConvertedFile produced elsewhere.
 */
#include "audio/RelayedAudio.h"

#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/Process.h"
#include "platform/Wildcard.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

bool IsAudioName(const std::string& name) {
    const std::string ext = LowerExtension(name);
    return ext == ".wav" || ext == ".mp2" || ext == ".mp3" || ext == ".mp4" || ext == ".3gp";
}

// The path with the extension of another file's name in place of its own
// (or added, when it has none).
Location ReplaceExtension(const Location& path, const std::string& extensionFrom) {
    std::string name;
    SplitFolderAndName(extensionFrom, nullptr, &name);
    const size_t dot = name.rfind('.');
    // A name with no dot, or only a leading one such as ".wav", leaves the path unchanged.
    // Otherwise "out/Song.wav" with a file named "x1.mp3" becomes "out/Song.mp3".
    if (dot == std::string::npos || dot == 0) return path;
    const std::string old = path.Name();
    const size_t oldDot = old.rfind('.');
    return path.Folder().Join((oldDot == std::string::npos ? old : old.substr(0, oldDot)) + name.substr(dot));
}

}  // namespace

bool RelayedAudio::NeedsConversion(const RouteAudioOptions& route, const std::string& sourceName,
                                   const CAudioFileHeader& header, bool formatRead, bool convertCartToChunk) {
    if (!IsAudioName(sourceName) || route.Conversion() == AudioConversion::none) return false;
    // An unread format is taken as -1, so it differs from any format tag the route names and the
    // file is converted.
    const int sourceTag = formatRead ? header.FormatTag() : -1;
    // Converting cart data to a chunk always forces a conversion, even when the format already
    // matches.
    if (sourceTag != route.m_nAudioFormat || convertCartToChunk) return true;
    if (!route.m_bLockSampleOnDecode) return false;
    // With the format already matching, only a locked sample rate that differs from the source's
    // rate calls for conversion.
    if (static_cast<int>(header.SampleRate()) == route.m_nLockedSampleRate) return false;
    // For example, a route wanting MPEG Layer 3 locked at 44100 Hz, with MP3 recompression off,
    // passes a 48000 Hz ".mp3" on unconverted. The same holds for format number 1001.
    const bool mp3Kept = route.m_bDontRecompressMP3Files && LowerExtension(sourceName) == ".mp3" &&
                         (route.m_nAudioFormat == kAudioFormatMpegLayer3 || route.m_nAudioFormat == 1001);
    return !mp3Kept;
}

ConvertedFile RelayedAudio::ConvertRelayedAudio(const RouteAudioOptions& route, const Location& workingLocation,
                                                const std::string& sourceName, Location& outputPath) {
    // Only audio files of a route that converts are ever looked into.
    if (!IsAudioName(sourceName) || route.Conversion() == AudioConversion::none) return {};
    const std::string& workingFile = workingLocation.Path();
    CAudioFileHeader header(&m_reporter);
    const bool headerRead = header.ReadHeader(m_files.Host(), workingFile);
    // A WAV file cut short (its data chunk says more than the file holds)
    // still says what its samples are, so the same-format rule passes it on
    // as it passes on the whole file.
    const bool formatRead = headerRead || header.DataCutShort();
    if (!NeedsConversion(route, sourceName, header, formatRead, m_settings.convertCartToChunk)) return {};
    // For the log only, an unread format is shown as 0 here.
    const int sourceTag = formatRead ? header.FormatTag() : 0;
    m_debug.Write("Attempting to recompress file.\n    Input file: " + workingFile + "\n    Source format: " +
                  std::to_string(sourceTag) + "\n    Destination format: " + std::to_string(route.m_nAudioFormat) +
                  "\n    pDirOptions->m_bDontRecompressMP3Files: " + (route.m_bDontRecompressMP3Files ? "1" : "0") +
                  "\n");
    // The temporary name starts from the temp folder plus "x", and MakeTempName then completes it
    // in place.
    std::string target = m_files.TempFolder() + "x";
    CFTPFile(m_files).MakeTempName(target);
    if (const audio::ConversionOutcome converted =
            m_converter.Convert(ConversionTarget::OfRoute(route), workingFile, target, outputPath.Name(), header);
        !converted.status.ok()) {
        // The partial destination is removed whatever the kind of failure.
        m_files.Host().RemoveFile(target);
        // An empty message adds no status line, but the failure is still reported below.
        if (!converted.status.message().empty()) m_reporter.Status(converted.status.message(), true);
        if (converted.ourSide) {
            ReportKept(sourceName, outputPath);
            // keepInput leaves the source in its input folder, so the next pass tries it again.
            return {.file = {}, .failed = true, .keepInput = true};
        }
        ReportUnconverted(outputPath);
        // Any other failure moves the file unconverted, as ReportUnconverted says.
        return {.file = {}, .failed = true};
    }
    // The extension comes from the temporary file, so the output's name follows whatever extension
    // that file carries.
    outputPath = ReplaceExtension(outputPath, target);
    if (route.m_bId3TagMp3Files) TagMp3(sourceName, target);
    // A header that is only cut short does not count here: naming from the cart needs a fully read
    // header.
    if (NamesFromCart(header, headerRead)) {
        CAudioFileHeader converted(&m_reporter);
        // The cart information is written into the converted file itself before the name is
        // derived from it.
        converted.SetInfoFromCart(m_files.Host(), header, target, m_settings.saveEntireCartDataToTag);
        converted.NameFromCart(header, outputPath, m_settings.nameFromCartMode);
    }
    return {.file = target, .failed = false};
}

void RelayedAudio::NameConvertedOutput(const Location& workingFile, const ConvertedFile& converted,
                                       Location& outputPath) {
    if (converted.failed) {
        ReportUnconverted(outputPath);
        return;
    }
    // An empty file with no failure means nothing was converted, so the output path stays as it
    // is.
    if (converted.file.empty()) return;
    outputPath = ReplaceExtension(outputPath, converted.file);
    CAudioFileHeader header(&m_reporter);
    // This path has no header of its own, so the working file's header is read again.
    const bool headerRead = header.ReadHeader(m_files.Host(), workingFile.Path());
    if (NamesFromCart(header, headerRead))
        CAudioFileHeader(&m_reporter).NameFromCart(header, outputPath, m_settings.nameFromCartMode);
}

bool RelayedAudio::NamesFromCart(const CAudioFileHeader& source, bool headerRead) const {
    return headerRead && source.HasCart() && m_settings.convertCartToChunk;
}

void RelayedAudio::ReportUnconverted(const Location& outputPath) {
    m_reporter.Status("Unable to compress audio file " + outputPath.Display() + ".", true);
    m_reporter.Status("Moving the file " + outputPath.Display() + " as is instead of compressing it.", true);
}

// The file itself may well convert: what failed was this system's part.
void RelayedAudio::ReportKept(const std::string& sourceName, const Location& outputPath) {
    m_reporter.Status("Unable to compress audio file " + outputPath.Display() + ".", true);
    m_reporter.Status("Keeping the file " + sourceName +
                          " in its input folder for the next pass: the conversion failed on this system's side, not "
                          "for the file.",
                      true);
}

void RelayedAudio::TagMp3(const std::string& sourceName, const std::string& converted) {
    const size_t dot = sourceName.rfind('.');
    // The title is the source name without its extension; a name with no dot, or with only a
    // leading one, is used whole.
    const std::string title = (dot == std::string::npos || dot == 0) ? sourceName : sourceName.substr(0, dot);
    std::string tool, file;
    // If either path cannot be mapped to a host path, tagging is skipped without any report.
    if (!m_files.Host().ToHostPath(JoinPath(m_settings.workingFolder, "id3.exe"), tool).ok() ||
        !m_files.Host().ToHostPath(converted, file).ok())
        return;
    platform::ProcessOptions options;
    options.files = m_files.Host();
    options.timeLimit = m_settings.programTimeLimit;
    // The tool runs under the configured time limit, and the function's result does not depend on
    // how that run ends.
    platform::RunProcess({tool, "-2", "-t", title, file}, options);
}

}  // namespace pv
