/*
 * Checks DynamicLibrary against the host C library and against paths that cannot load. A load
 * gives a handle whose symbols can be looked up and called. A failed load leaves the object
 * unloaded with the path named in its reason. A moved-from object is left unloaded with no
 * symbols.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/DynamicLibrary.h"
#include "support/TempDir.h"

namespace pv::platform {
namespace {

TEST(DynamicLibrary, LoadsALibraryAndFindsItsSymbols) {
    DynamicLibrary library;
    std::string error;
    const Status loaded = library.Load(HostFiles(), "libc.so.6");
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_TRUE(library.IsLoaded());
    using StrlenFunction = size_t (*)(const char*);
    const auto length = reinterpret_cast<StrlenFunction>(library.Symbol("strlen"));
    ASSERT_NE(length, nullptr);
    // "watchdog" has eight characters, so any other result means the pointer found is not strlen.
    EXPECT_EQ(length("watchdog"), 8u);
    EXPECT_EQ(library.Symbol("pressvane_no_such_symbol"), nullptr);

    DynamicLibrary moved(std::move(library));
    EXPECT_TRUE(moved.IsLoaded());
    // After the move, only the new object holds the library; the old one reports unloaded and
    // finds nothing.
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Symbol("strlen"), nullptr);
    moved.Unload();
    EXPECT_FALSE(moved.IsLoaded());
}

TEST(DynamicLibrary, AMissingOrBrokenLibraryFailsWithAReason) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "broken.so", "not a shared library");
    // The paths are a missing file, a file that is not a library, a bare name the loader cannot
    // find, and a drive-letter path. Each must fail with its own text somewhere in the reason.
    const std::string paths[] = {dir / "missing.so", dir / "broken.so", "libpressvane-no-such.so", "Q:\\wd\\wd.so"};
    for (const auto& path : paths) {
        DynamicLibrary library;
        const Status loaded = library.Load(HostFiles(), path);
        EXPECT_FALSE(loaded.ok()) << path;
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_NE(loaded.message().find(path), std::string::npos) << loaded.message();
    }
}

}  // namespace
}  // namespace pv::platform
