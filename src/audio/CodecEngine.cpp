#include "audio/CodecEngine.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/RunningProgram.h"

namespace pv::audio {

namespace {

// Where the module may be: the one file the environment names, else next to
// the running executable (the build), then where an installation puts it
// relative to the executable, then where the build put it (test and
// benchmark programs run from other folders of the build tree).
std::vector<std::string> ModuleCandidates() {
    const std::string chosen = platform::EnvironmentValue(kCodecModuleVariable);
    if (!chosen.empty()) return {chosen};
    std::vector<std::string> paths;
    const std::string folder = platform::ExecutableFolder();
    if (!folder.empty()) paths.push_back(folder + kCodecModuleName);
#ifdef PRESSVANE_CODEC_MODULE_INSTALLED
    // Without "..": paths that climb out of a folder are never followed.
    if (!folder.empty())
        paths.push_back(std::filesystem::path(folder + PRESSVANE_CODEC_MODULE_INSTALLED).lexically_normal().string());
#endif
#ifdef PRESSVANE_CODEC_MODULE_PATH
    if (paths.empty() || paths.front() != PRESSVANE_CODEC_MODULE_PATH) paths.emplace_back(PRESSVANE_CODEC_MODULE_PATH);
#endif
    return paths;
}

}  // namespace

Status LoadCodecEngine(const std::string& modulePath, platform::DynamicLibrary& library, CodecEngine*& engine) {
    engine = nullptr;
    // The module path is a host path (the environment or the program's own
    // folder).  The codec libraries the module pulls in are not all safe to
    // unload.
    std::string error;
    if (Status loaded = library.Load(platform::HostFiles{}, modulePath, true); !loaded.ok()) return loaded;
    const auto entry = reinterpret_cast<CodecEngineEntry>(library.Symbol(kCodecEngineEntryPoint));
    engine = entry ? entry(kCodecEngineVersion) : nullptr;
    if (engine) return Status::OK();
    library.Unload();
    return Status::InvalidArgument("cannot load " + modulePath + ": " +
                                   (entry ? std::string("it was built for another version of the service")
                                          : std::string("it has no entry point ") + kCodecEngineEntryPoint));
}

CodecModule::CodecModule() : m_library(std::make_unique<platform::DynamicLibrary>()) {}

CodecModule::~CodecModule() = default;

Status CodecModule::Engine(CodecEngine*& engine) {
    std::call_once(m_once, [this] {
        const std::vector<std::string> candidates = ModuleCandidates();
        std::string reasons = candidates.empty() ? std::string("cannot find ") + kCodecModuleName : std::string();
        for (const std::string& path : candidates) {
            const Status loaded = LoadCodecEngine(path, *m_library, m_engine);
            if (loaded.ok()) return;
            reasons += (reasons.empty() ? "" : "; ") + loaded.message();
        }
        m_failure = Status::NotFound(reasons);
    });
    engine = m_engine;
    return m_failure;
}

}  // namespace pv::audio
