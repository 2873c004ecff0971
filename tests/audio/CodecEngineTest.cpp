/*
 * Tests how the codec engine is loaded. CodecModule::Engine hands every caller the same engine,
 * however many threads ask at once. LoadCodecEngine reports a module that can't be opened, or that
 * lacks its entry point, with a message that names the path, and it leaves nothing loaded.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/CodecEngine.h"
#include "platform/DynamicLibrary.h"
#include "support/TempDir.h"

namespace pv::audio {
namespace {

TEST(CodecEngine, TheModuleIsLoadedOnceWhicheverThreadAsksFirst) {
    CodecModule codecs;
    std::vector<CodecEngine*> engines(4, nullptr);
    std::vector<Status> loads(engines.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < engines.size(); ++i) {
        // Each thread writes only its own slot of the two vectors, so they need no lock. Joining
        // the threads makes the results visible.
        threads.emplace_back([&, i] { loads[i] = codecs.Engine(engines[i]); });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(engines[0], nullptr) << loads[0].message();
    for (size_t i = 0; i < engines.size(); ++i) {
        EXPECT_EQ(engines[i], engines[0]);
        EXPECT_TRUE(loads[i].ok());
    }
    EXPECT_NE(engines[0]->NewTranscoder(), nullptr);
}

TEST(CodecEngine, AModuleThatCannotServeFailsWithAReasonNamingIt) {
    test::TempDir dir;
    // The empty temp folder has no module file, while libm opens but exports no engine entry
    // point, so the two cases fail at different steps.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir / kCodecModuleName, "cannot open shared object file"},
        {"libm.so.6", std::string("has no entry point ") + kCodecEngineEntryPoint},
    };
    for (const auto& c : cases) {
        platform::DynamicLibrary library;
        CodecEngine* engine = nullptr;
        const Status loaded = LoadCodecEngine(c.path, library, engine);
        const std::string& error = loaded.message();
        EXPECT_FALSE(loaded.ok()) << c.path;
        EXPECT_EQ(engine, nullptr) << c.path;
        // On failure the library handle is also left unloaded, not only the engine pointer set to
        // null.
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_NE(error.find("cannot load " + c.path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace pv::audio
