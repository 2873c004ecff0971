// The template cache against real files whose stamps change, and the
// in-memory template reader against the file reader it stands in for.
#include "publish/TemplateCache.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "publish/TemplateText.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"
#include "transport/FtpFile.h"

namespace pv::test {
namespace {

class TemplateCacheTest : public ::testing::Test {
public:  // the cases below change the file through the fixture
    std::string Read(TemplateCache& cache) {
        const TemplateCache::Template read = cache.Read(Location::Parse(path));
        return read.result == TemplateCache::ReadResult::ok ? *read.bytes : "<" + std::to_string(int(read.result)) + ">";
    }
    // The file's text, modified at `modified`.
    void Write(const std::string& text, std::time_t modified) {
        WriteWholeFile(path, text);
        ASSERT_TRUE(platform::HostFiles().SetModifiedTime(path, modified).ok());
    }

    TempDir dir;
    RecordingReporter reporter;
    FakeClock clock;
    FileAccess access{reporter, clock};
    const std::string path = dir / "Template.htm";
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
};

// Each case: the template is read, changed as the case says, and read again.
TEST_F(TemplateCacheTest, AChangedStampReadsTheFileAgainAndAnUnchangedOneServesTheHeldText) {
    struct Case {
        const char* what;
        void (*change)(TemplateCacheTest&);
        const char* expected;
    };
    const Case cases[] = {
        {"edited in place, same size and time put back: held", [](TemplateCacheTest& t) { t.Write("B1", t.anHourAgo); },
         "A1"},
        {"edited by an operator (modified now)", [](TemplateCacheTest& t) { WriteWholeFile(t.path, "B1"); }, "B1"},
        {"another modification time", [](TemplateCacheTest& t) { t.Write("B1", t.anHourAgo + 1); }, "B1"},
        {"another size, same time", [](TemplateCacheTest& t) { t.Write("B12", t.anHourAgo); }, "B12"},
        {"replaced by another file, same size and time",
         [](TemplateCacheTest& t) {
             const std::string other = t.dir / "other.htm";
             WriteWholeFile(other, "B1");
             ASSERT_TRUE(platform::HostFiles().SetModifiedTime(other, t.anHourAgo).ok());
             std::filesystem::rename(other, t.path);
         },
         "B1"},
        {"removed", [](TemplateCacheTest& t) { std::filesystem::remove(t.path); }, "<1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateCache cache(access);
        Write("A1", anHourAgo);
        EXPECT_EQ(Read(cache), "A1");
        c.change(*this);
        EXPECT_EQ(Read(cache), c.expected);
    }
}

// A file modified just now may change again within the same tick of the
// file system's clock without its stamp moving: it is not held.
TEST_F(TemplateCacheTest, AFileModifiedJustNowIsReadAgainEveryTime) {
    TemplateCache cache(access);
    const std::time_t now = std::time(nullptr);
    Write("A1", now);
    EXPECT_EQ(Read(cache), "A1");
    Write("B1", now);
    EXPECT_EQ(Read(cache), "B1");
}

// Lines and positions as the file reader gives them, for every kind of line
// end and a last line without one.
TEST(TemplateTextTest, ReadsLinesAndPositionsAsTheFileReaderDoes) {
    const std::string texts[] = {
        "",           "a",          "a\r\nb\r\n",     "a\nb",         "a\rb\r",         "a\n\rb\n\r\n",
        "a\r\r\nb",   "a\r\rb\r\r", "\r\n\r\n\n\r",   "a\n\n\nb\r\n", "x\r\r\r",        "one line\r\n",
    };
    TempDir dir;
    RecordingReporter reporter;
    FakeClock clock;
    FileAccess access{reporter, clock};
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        WriteWholeFile(dir / "t.htm", text);
        CFTPFile file(access);
        ASSERT_TRUE(file.Open(dir / "t.htm", platform::File::modeRead | platform::File::shareDenyNone));
        TemplateText memory(std::make_shared<const std::string>(text));
        std::string fromFile, fromMemory;
        for (;;) {
            const bool gotFile = file.ReadLine(fromFile);
            ASSERT_EQ(memory.ReadLine(fromMemory), gotFile);
            if (!gotFile) break;
            EXPECT_EQ(fromMemory, fromFile);
            EXPECT_EQ(memory.GetPosition(), file.GetPosition());
        }
        // Back to a noted position, as an ordered list reads its entry twice.
        ASSERT_EQ(memory.Seek(0, CFileString::seekBegin), 0);
        ASSERT_EQ(file.Seek(0, CFileString::seekBegin), 0);
        EXPECT_EQ(memory.ReadLine(fromMemory), file.ReadLine(fromFile));
        EXPECT_EQ(fromMemory, fromFile);
    }
}

}  // namespace
}  // namespace pv::test
