#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "publish/TemplateFiles.h"
#include "support/RecordingReporter.h"
#include "transport/MemoryFileStore.h"

namespace pv {
namespace {

// Templates found through the file access alone: the working folder's files
// are in memory, so no disk is touched.  (Seeding a missing template copies
// it, and a copy between two local places is made by the host's store.)
class TemplateFilesInMemory : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"/work/", "/work/tpl/", "/work/pages/"})
            ASSERT_TRUE(memory.MakeFolder(At(folder)).ok());
    }

    static Location At(const std::string& path) { return Location::Parse(path); }

    void Put(const std::string& path, const std::string& text) {
        std::unique_ptr<WritableFile> file;
        ASSERT_TRUE(memory.OpenForWrite(At(path), file).ok());
        ASSERT_TRUE(file->Append(text.data(), text.size()).ok());
        ASSERT_TRUE(file->Close().ok());
    }

    MemoryFileStore memory;
    test::RecordingReporter reporter;
    FileAccess access{reporter, platform::DefaultClock(), {}, nullptr, nullptr, {}, &memory};
    TemplateFiles templates{access, At("/work/")};
};

// A name with a folder part hangs off the working folder, and is found there
// in the store; a bare name lies in the template folder.
TEST_F(TemplateFilesInMemory, TemplatesAreFoundUnderTheWorkingFolderInTheStore) {
    Put("/work/pages/News.htm", "<html>%STORY%</html>");
    Put("/work/tpl/Link.tpl", "<a href=\"%LINK%\">");
    Location where;
    ASSERT_TRUE(templates.LocateTextTemplate("pages\\News.htm", At("/work/tpl/"), where).ok());
    EXPECT_EQ(where.Display(), "/work/pages/News.htm");
    EXPECT_EQ(memory.Contents(where), "<html>%STORY%</html>");
    EXPECT_EQ(templates.LocateLinkTemplate("tpl\\Link.tpl", Location()).Display(), "/work/tpl/Link.tpl");
    EXPECT_EQ(templates.LocateLinkTemplate("Link.tpl", At("/work/tpl/")).Display(), "/work/tpl/Link.tpl");
}

TEST_F(TemplateFilesInMemory, ATextTemplateMissingWithItsDefaultIsRefused) {
    Put("/work/pages/Other.htm", "<html></html>");
    Location where;
    const Status missing = templates.LocateTextTemplate("pages\\News.htm", At("/work/tpl/"), where);
    EXPECT_EQ(missing.code(), Status::Code::notFound);
    EXPECT_EQ(missing.message(), "Neither the TextTemplate nor the default TextTemplate exist. /work/pages/News.htm");
    EXPECT_TRUE(memory.Contents(At("/work/pages/News.htm")).empty());
}

}  // namespace
}  // namespace pv
