/*
 * Checks CAudioFileHeaderCache against a fake clock, so an entry's age is exactly the milliseconds
 * advanced. GetHeader takes a path and a maximum age in milliseconds: an entry no older than that
 * is returned untouched, an older one is reread into the same object, and a file that cannot be
 * read yields null and leaves no entry.
 */
#include <gtest/gtest.h>

#include "support/AudioTestSupport.h"
#include "audio/AudioFileHeaderCache.h"
#include "platform/FileSystem.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

namespace pv {
namespace {

// One channel, 8 kHz, 8-bit, 4 data bytes, with the description in the INFO comment, so each
// rewrite changes only the tag text.
std::string Tagged(const std::string& description) {
    return test::PcmWav(1, 8000, 8, 4, {},
                        test::Chunk("LIST", "INFO" + test::Chunk("ICMT", "QMTGDESC:" + description + "\r\n")));
}

TEST(AudioFileHeaderCache, KeepsHeadersWhileFreshAndRereadsStaleOnes) {
    test::TempDir dir;
    test::FakeClock clock;
    CAudioFileHeaderCache cache(clock, platform::HostFiles());
    const std::string path = dir / "Ident.wav";
    test::WriteWholeFile(path, Tagged("one"));

    CAudioFileHeader* first = cache.GetHeader(path, 1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Tag(tagDescription), "one");
    test::WriteWholeFile(path, Tagged("two"));
    clock.Advance(std::chrono::milliseconds(1000));

    std::string otherCase = path;
    // Nine characters from the end starts "Ident.wav"; replacing five gives "IDENT.wav", a path
    // differing only in case that must hit the same entry.
    otherCase.replace(otherCase.size() - 9, 5, "IDENT");
    // Exactly 1000 ms old still counts as fresh, so the rewritten file is not read.
    EXPECT_EQ(cache.GetHeader(otherCase, 1000), first);
    EXPECT_EQ(first->Tag(tagDescription), "one");
    EXPECT_EQ(cache.Size(), 1u);

    clock.Advance(std::chrono::milliseconds(1));
    // At 1001 ms the entry is stale and is reread in place: same pointer, new tag.
    EXPECT_EQ(cache.GetHeader(path, 1000), first);
    EXPECT_EQ(first->Tag(tagDescription), "two");
    EXPECT_EQ(first->m_nReadTimeMs, first->m_nLastUseMs);
}

TEST(AudioFileHeaderCache, DropsHeadersThatCannotBeRead) {
    test::TempDir dir;
    test::FakeClock clock;
    CAudioFileHeaderCache cache(clock, platform::HostFiles());
    EXPECT_EQ(cache.GetHeader(dir / "absent.wav", 1000), nullptr);
    EXPECT_EQ(cache.Size(), 0u);

    const std::string path = dir / "a.wav";
    test::WriteWholeFile(path, Tagged("x"));
    ASSERT_NE(cache.GetHeader(path, 0), nullptr);
    ASSERT_TRUE(platform::HostFiles().RemoveFile(path).ok());
    // The clock has not moved, so the removed file is not looked at and the cached header is
    // served.
    EXPECT_NE(cache.GetHeader(path, 10), nullptr);  // still fresh
    clock.Advance(std::chrono::milliseconds(11));
    // At 11 ms the reread fails, and the entry is removed rather than kept.
    EXPECT_EQ(cache.GetHeader(path, 10), nullptr);
    EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
}  // namespace pv
