/*
 * Checks WireMessages against a real temporary folder. A fatal error sets the shared flag and
 * shows a status line. Only when the route's relay asks for it does it also write a numbered
 * message file under PINWELL. Numbers start at 000 and skip any name whose file exists, so unread
 * messages are never replaced. When all 1000 names are taken, the writer reports that instead of
 * writing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "notify/WireMessages.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

class Messages : public ::testing::Test {
protected:
    // Reads the message with the given number, padded to three digits: for example, 7 reads
    // PINWELL/Pvane007.txt.
    std::string Message(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "PINWELL/Pvane%03d.txt", number);
        return test::ReadWholeFile(dir / name);
    }
    test::TempDir dir;
    test::RecordingReporter reporter;
    FileAccess files{reporter, platform::DefaultClock()};
    std::atomic<bool> fatal{false};
    // Members are built in declaration order, so files, reporter, dir and fatal all exist before
    // messages is built from them.
    WireMessages messages{files, reporter, dir.Folder(), &fatal};
    CDirOptions route;
};

TEST_F(Messages, FatalErrorShowsALineSetsTheFlagAndWritesAMessageWhenAsked) {
    messages.PostFatalError(&route.relay, "", "quiet");
    EXPECT_TRUE(fatal);
    EXPECT_EQ(reporter.StatusLines().front(), "\nFATAL ERROR!!!\nquiet\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "PINWELL"));

    route.relay.m_bPostFatalErrorsToPinwell = true;
    messages.PostFatalError(&route.relay, "", "first line\nsecond line");
    // A message is the slug followed by " z z" and "\r\n", then the text with each "\n" turned
    // into "\r\n". An empty slug leaves the line starting with a space.
    EXPECT_EQ(Message(0), " z z\r\nfirst line\r\nsecond line");
    messages.PostFatalError(&route.relay, "SLUG", "x");
    EXPECT_EQ(Message(1), "SLUG z z\r\nx");
}

TEST_F(Messages, UnreadMessagesAreNeverOverwritten) {
    route.relay.m_bPostFatalErrorsToPinwell = true;
    std::filesystem::create_directories(dir / "PINWELL");
    test::WriteWholeFile(dir / "PINWELL/Pvane000.txt", "unread");
    messages.PostFatalError(&route.relay, "", "new");
    EXPECT_EQ(Message(0), "unread");
    EXPECT_EQ(Message(1), " z z\r\nnew");
    // 000 was taken, so the message went to 001 and the counter now stands at the number after it.
    EXPECT_EQ(messages.Counter(), 2);
}

TEST_F(Messages, AFolderFullOfUnreadMessagesIsSaidOnceAndNothingIsOverwritten) {
    route.relay.m_bPostFatalErrorsToPinwell = true;
    std::filesystem::create_directories(dir / "PINWELL");
    for (int number = 0; number < 1000; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "PINWELL/Pvane%03d.txt", number);
        test::WriteWholeFile(dir / name, "unread");
    }
    const std::string full =
        "The wire browser folder " + messages.DropFolder() + " holds 1000 unread messages; message not written.";
    // WriteMessage only returns the failure. It is shown once, after the fatal line, when
    // PostFatalError hits the same full folder.
    EXPECT_EQ(messages.WriteMessage("", "text").message(), full);
    EXPECT_TRUE(reporter.StatusLines().empty());
    messages.PostFatalError(&route.relay, "", "new");
    EXPECT_EQ(reporter.StatusLines(), (std::vector<std::string>{"\nFATAL ERROR!!!\nnew\n", full}));
    EXPECT_EQ(Message(0), "unread");
}

}  // namespace
}  // namespace pv
