#include "audio/AudioConverter.h"

#include <cerrno>

#include "audio/AudioCompressor.h"
#include "audio/AudioFormatPrograms.h"
#include "audio/WmaEncoder.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/Process.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/PathJoin.h"
#include "transport/TransferProgress.h"

namespace pv {

namespace {

// Why an external program could not run, in the words operators know.  A
// file the system cannot execute (ENOEXEC: neither a binary nor a script
// with a "#!" line; EACCES: no execute permission) is no batch or executable.
std::string StartFailure(const platform::HostFiles& files, const std::string& program, const std::string& source,
                         const std::string& target, int startErrno) {
    switch (startErrno) {
        case ENOENT: return "Compression: File not found: " + program;
        case E2BIG: return "Compression arguments exceed 1024 bytes.\n" + source + "\n" + target;
        case ENOEXEC:
        case EACCES: return "Compression: File is not a batch or executable: " + program;
        case ENOMEM: return "Compression: Not enough memory.";
        case EINVAL: return "Compression Internal failure. Call Quillmark";
        default: break;
    }
    if (files.Exists(program) != platform::Existence::present) return "Compression: File not found: " + program;
    if (!files.IsExecutable(program)) return "Compression: File is not a batch or executable: " + program;
    return "Compression Unknown Internal failure. Call Quillmark";
}

std::string SecondsText(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

AudioConversion ConversionTarget::Kind() const {
    if (format == kAudioFormatNone) return AudioConversion::none;
    if (!wmaProfile.empty()) return AudioConversion::wma;
    if (format >= kFirstExternalAudioFormat) return AudioConversion::externalProgram;
    return AudioConversion::compressor;
}

ConversionTarget ConversionTarget::OfRoute(const RouteAudioOptions& route) {
    return {route.m_nAudioFormat, route.m_nAudioBitrate,       route.m_nAudioRatio,
            route.m_strWmaProfileName, route.m_bLockSampleOnDecode, route.m_nLockedSampleRate};
}

// One converter per conversion, so two never write the same file.
audio::ConversionOutcome AudioConverter::Convert(const ConversionTarget& to, const std::string& source,
                                                 std::string& target, const std::string& outputName,
                                                 const CAudioFileHeader& header) {
    audio::ConversionOutcome converted;
    switch (to.Kind()) {
        case AudioConversion::wma: converted = EncodeWma(to, source, target); break;
        case AudioConversion::externalProgram: converted = RunProgram(to, source, target, outputName); break;
        case AudioConversion::compressor:
        case AudioConversion::none: converted = RunCompressor(to, source, target, header); break;
    }
    if (converted.status.ok()) converted.ourSide = false;
    return converted;
}

audio::ConversionOutcome AudioConverter::RunCompressor(const ConversionTarget& to, const std::string& source,
                                                       std::string& target, const CAudioFileHeader& header) {
    AudioCompressor compressor(m_codecs, m_clock, m_files.Host());
    compressor.SetShare(m_settings.throttlingPercentage);
    std::string name;
    SplitFolderAndName(source, nullptr, &name);
    TransferProgress progress(m_files.GetReporter(), m_clock, "Converting " + name, m_files.Host().FileSize(source));
    compressor.SetProgress(progress.Callback());
    return compressor.Compress(source, target, to.format, to.bitrate, to.ratio,
                               JoinPath(m_settings.workingFolder, "Pressvane\\Format.dat"), to.lockSampleRate,
                               to.lockedSampleRate, &header);
}

// Program n of section "Audio Formats" gets: the file, the path to write,
// and the name the output will have - each as one argument, never through a
// command line a shell would split.  It has failed when it exits with any
// code but 0 or leaves the path empty or missing: what it wrote then is no
// conversion to deliver in place of the file.  Its result that cannot be
// given its suffix is a failure of this system's.
audio::ConversionOutcome AudioConverter::RunProgram(const ConversionTarget& to, const std::string& source,
                                                    std::string& target, const std::string& outputName) {
    const int n = to.format;
    const AudioFormatProgram format =
        ReadAudioFormatProgram(m_settings.settingsFiles, m_settings.settingsFile, n, m_settings.compressionBatchFolder);
    const std::string& program = format.program;
    std::string hostProgram, hostSource, hostTarget;
    m_files.Host().ToHostPath(program, hostProgram);
    m_files.Host().ToHostPath(source, hostSource);
    m_files.Host().ToHostPath(target, hostTarget);
    platform::ProcessOptions options;
    options.files = m_files.Host();
    options.timeLimit = m_settings.programTimeLimit;
    const platform::ProcessResult result =
        platform::RunProcess(platform::CommandForScript(hostProgram, {hostSource, hostTarget, outputName}), options);
    std::string failure;
    if (!result.status.ok()) failure = StartFailure(m_files.Host(), program, source, target, result.startErrno) + "\n";
    else if (result.timedOut)
        failure = "Compression: " + program + " did not end within its time limit of " +
                  SecondsText(m_settings.programTimeLimit) + " and was stopped.\n";
    else if (result.signal != 0) failure = "Compression: " + program + " was stopped by signal " + std::to_string(result.signal) + ".\n";
    else if (result.exitCode != 0)
        failure = "Compression: " + program + " ended with exit code " + std::to_string(result.exitCode) + ".\n";
    else if (m_files.Host().FileSize(target) <= 0) failure = "Compression: " + program + " wrote no output.\n";
    if (!failure.empty())
        return {Status::IoError(failure + "Failed to compress audio file using compression " + std::to_string(n))};
    std::string folder, name;
    SplitFolderAndName(target, &folder, &name);
    const std::string renamed = folder + name + format.suffix;
    if (renamed != target) {
        if (Status moved = m_files.Host().RenameReplace(target, renamed); !moved.ok())
            return audio::ConversionOutcome::OurSide(Status::IoError(moved.message()));
    }
    target = renamed;
    return {};
}

audio::ConversionOutcome AudioConverter::EncodeWma(const ConversionTarget& to, const std::string& source,
                                                   std::string& target) {
    CWMMain encoder(m_files, m_codecs);
    CFTPFile fileObject(m_files);
    std::string destination = target;
    audio::ConversionOutcome encoded = encoder.EncodeFile(source, destination, to.wmaProfile, fileObject);
    if (!encoded.status.ok()) {
        m_files.Host().RemoveFile(destination);
        return encoded;
    }
    target = destination;
    return {};
}

}  // namespace pv
