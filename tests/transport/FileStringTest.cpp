/*
 * Tests CFileString, a file wrapper that reads ahead. It splits lines into strings or into caller
 * buffers and serves raw reads of mixed sizes. Throughout, the logical position (the bytes handed
 * to the caller) must stay right across seeks, flushes and writes that follow reads. WriteText's
 * CRLF conversion is checked, and so are offset reads and writes that leave the position alone.
 * Failed writes and reads must be remembered until Close. Test files are written and read back
 * whole with the helpers from TempDir.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "transport/FileString.h"

namespace pv {
namespace {

using platform::File;

constexpr unsigned kReadMode = File::modeRead | File::shareDenyNone;
constexpr unsigned kWriteMode = File::modeWrite | File::modeCreate;

// Reads lines until ReadLine returns false, then checks that the line is left empty, that further
// reads keep failing, and that Close succeeds.
std::vector<std::string> ReadAllLines(const std::string& path) {
    CFileString file;
    EXPECT_TRUE(file.Open(path, kReadMode));
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(file.ReadLine(line));  // stays at end of file
    EXPECT_TRUE(file.Close());
    return lines;
}

// What ReadLine(std::string&) should give: split at "\n", one "\r" before a
// line feed dropped, a last line without line feed kept as it is.
std::vector<std::string> ExpectedLines(const std::string& content) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // An empty content yields no lines. A content ending in a line feed adds no empty last line.
    while (start < content.size()) {
        const auto lineFeed = content.find('\n', start);
        if (lineFeed == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        std::string line = content.substr(start, lineFeed - start);
        // For "a\r\r\n" the line is "a\r": only the one "\r" directly before the line feed is
        // dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lineFeed + 1;
    }
    return lines;
}

// Deterministic text whose lines straddle buffer boundaries, some of them
// longer than the whole read-ahead buffer.
std::string MixedText() {
    // Lengths cluster around 10000 and 20000 and go well beyond, with empty lines among them. Odd
    // lengths end in "\r\n" and even ones in "\n", so line ends fall on both sides of buffer
    // edges.
    const int lengths[] = {0, 1, 9998, 10001, 19999, 20000, 20001, 0, 45000, 3, 5001, 12, 30000};
    std::string text;
    char fill = 'a';
    for (const int length : lengths) {
        text.append(static_cast<size_t>(length), fill);
        text += (length % 2) ? "\r\n" : "\n";
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
    }
    text += "last line without end";
    return text;
}

TEST(FileStringReadLine, SplitsLinesAndDropsLineEnds) {
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"cr kept\r\r\n", {"cr kept\r"}},
        {"\n\nx\n", {"", "", "x"}},
        {"\r\n", {""}},
        {"last\r", {"last\r"}},
        {"a\rb\n", {"a\rb"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
    };
    // The rows show that only one "\r" before a line feed is dropped, that a lone "\r" is data,
    // that an embedded NUL survives, and that an empty file gives no lines.
    test::TempDir dir;
    for (const auto& c : cases) {
        // Every case reuses t.txt; WriteWholeFile truncates, so no earlier content is left over.
        test::WriteWholeFile(dir / "t.txt", c.content);
        EXPECT_EQ(ReadAllLines(dir / "t.txt"), c.lines) << "content: " << c.content;
    }
}

TEST(FileStringReadLine, ReadsLinesLongerThanTheBufferWhole) {
    test::TempDir dir;
    const std::string text = MixedText();
    test::WriteWholeFile(dir / "long.txt", text);
    EXPECT_EQ(ReadAllLines(dir / "long.txt"), ExpectedLines(text));
}

TEST(FileStringReadLine, LongLastLineWithoutLineFeedIsOneLine) {
    test::TempDir dir;
    // 65000 bytes with no line feed must still come back as one line, not cut into pieces.
    const std::string line(65000, 'q');
    test::WriteWholeFile(dir / "t.txt", line);
    EXPECT_EQ(ReadAllLines(dir / "t.txt"), std::vector<std::string>{line});
}

TEST(FileStringReadLine, IntoBufferKeepsLineFeedAndEndsWithNull) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "ab\r\n\ncd");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    char buffer[16];
    // The buffer form keeps the line end as it is in the file, ends the text with a NUL and
    // returns the buffer. At end of file it returns nullptr and leaves an empty string.
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "ab\r\n");
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "\n");
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(FileStringReadLine, IntoSmallBufferContinuesInNextCall) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "abcde\nf\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    // With room for two bytes plus the NUL, a longer line comes in pieces of two. "e\n" shows that
    // the line end stays with the last piece, and the next call starts the next line.
    char buffer[3];
    std::vector<std::string> pieces;
    while (file.ReadLine(buffer, sizeof buffer)) pieces.emplace_back(buffer);
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "cd", "e\n", "f\n"}));
}

TEST(FileStringReadLine, IntoLargeBufferTakesLineLongerThanReadAhead) {
    test::TempDir dir;
    const std::string line = std::string(30000, 'x') + "\n";
    test::WriteWholeFile(dir / "t.txt", line + "next\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    // The 40000-byte buffer takes the 30001-byte line whole. The next call starts right after its
    // line feed.
    std::vector<char> buffer(40000);
    ASSERT_NE(file.ReadLine(buffer.data(), static_cast<int64_t>(buffer.size())), nullptr);
    EXPECT_EQ(std::string(buffer.data()), line);
    ASSERT_NE(file.ReadLine(buffer.data(), static_cast<int64_t>(buffer.size())), nullptr);
    EXPECT_EQ(std::string(buffer.data()), "next\n");
}

TEST(FileStringRead, MixedSizesDeliverTheFileInOrder) {
    test::TempDir dir;
    std::string content;
    // 70000 bytes cycling through 53 characters from 'A', with no line feed anywhere.
    for (int i = 0; i < 70000; ++i) content += static_cast<char>('A' + i % 53);
    test::WriteWholeFile(dir / "data.bin", content);

    CFileString file;
    ASSERT_TRUE(file.Open(dir / "data.bin", kReadMode));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));  // no line feed at all: the whole file
    EXPECT_EQ(line, content);
    ASSERT_EQ(file.SeekToBegin(), 0);

    std::string got;
    std::vector<char> chunk(30000);
    // The sizes before the last add up to 49004. The final request of 30000 therefore gets only
    // the 20996 bytes left of the 70000. A size of 0 returns 0 and leaves the position.
    for (const int64_t size : {0, 1, 7000, 3, 12000, 4999, 5001, 20000, 30000}) {
        const int64_t n = file.Read(chunk.data(), size);
        ASSERT_GE(n, 0);
        got.append(chunk.data(), static_cast<size_t>(n));
        // The position must equal the bytes delivered so far after every read, whatever the mix of
        // sizes.
        EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(got.size()));
    }
    EXPECT_EQ(got, content);  // the last request was cut at end of file
    EXPECT_EQ(file.Read(chunk.data(), 10), 0);
}

TEST(FileStringPosition, IsTheLogicalPositionAfterLinesRead) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "first\r\nsecond\nthird\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    ASSERT_TRUE(file.ReadLine(line));
    // The position counts the lines handed out, line ends included: 7 bytes for "first\r\n" and 7
    // for "second\n" make 14.
    EXPECT_EQ(file.GetPosition(), 14);
    EXPECT_EQ(file.Seek(0, CFileString::seekCurrent), 14);
    EXPECT_EQ(file.GetPosition(), 14);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "third");

    ASSERT_EQ(file.Seek(7, CFileString::seekBegin), 7);
    ASSERT_TRUE(file.ReadLine(line));
    // The ReadLine above took "second\n" from offset 7, so the position is 14, and stepping back 7
    // returns to 7.
    EXPECT_EQ(file.Seek(-7, CFileString::seekCurrent), 7);  // back over "second\n"
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "second");
    // The file is 21 bytes, so 6 before the end is 14. A negative absolute offset and the unknown
    // origin 3 both give -1.
    EXPECT_EQ(file.Seek(-6, CFileString::seekEnd), 14);
    EXPECT_EQ(file.Seek(-1, CFileString::seekBegin), -1);
    EXPECT_EQ(file.Seek(0, 3), -1);
}

TEST(FileStringFlush, MovesFileBackToTheLogicalPosition) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "a\nb\nc\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    // Flush after one line sets the position to 2, just past "a\n", so reading goes on with "b".
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(file.GetPosition(), 2);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "b");
}

TEST(FileStringWrite, AfterReadsLandsAtTheLogicalPosition) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "line one\nline two\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", File::modeReadWrite));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    // The write lands at the logical position 9, just after "line one\n", and overwrites "line"
    // with "LINE". The position becomes 13, and the next read starts there, giving " two".
    ASSERT_TRUE(file.Write("LINE", 4));
    EXPECT_EQ(file.GetPosition(), 13);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, " two");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "t.txt"), "line one\nLINE two\n");
}

TEST(FileStringWriteText, TurnsEveryLineFeedIntoCrLf) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"crlf\r\n", "crlf\r\r\n"},
        {"lone\rcr", "lone\rcr"},
    };
    // Every "\n" becomes "\r\n", even one already preceded by "\r", which gives "\r\r\n". A lone
    // "\r" is left as it is.
    test::TempDir dir;
    for (const auto& c : cases) {
        CFileString file;
        ASSERT_TRUE(file.Open(dir / "w.txt", kWriteMode));
        ASSERT_TRUE(file.WriteText(c.text));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(test::ReadWholeFile(dir / "w.txt"), c.written) << "text: " << c.text;
    }
}

TEST(FileStringWriteText, HasNoSizeLimitAndReadsBackLineByLine) {
    test::TempDir dir;
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        lines.push_back(std::to_string(i * 7919));
        text += lines.back() + "\n";
    }
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "w.txt", kWriteMode));
    ASSERT_TRUE(file.WriteText(text));
    ASSERT_TRUE(file.Close());
    // Each of the 20000 line feeds gains a "\r", so the file is longer than the text by the number
    // of lines. ReadAllLines drops those "\r\n" ends again.
    EXPECT_EQ(test::ReadWholeFile(dir / "w.txt").size(), text.size() + lines.size());
    EXPECT_EQ(ReadAllLines(dir / "w.txt"), lines);
}

TEST(FileStringClose, FailsAfterAFailedWrite) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "keep\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    // Writing to a file opened only for reading fails. Close then also returns false, and the file
    // keeps its content.
    EXPECT_FALSE(file.WriteText("lost\n"));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "t.txt"), "keep\n");

    // The failure belongs to that opening only.
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    EXPECT_TRUE(file.Close());
}

// Reads and writes at an offset leave the position and the read-ahead as
// they were; a failed one makes Close fail as a failed Write does.
TEST(FileStringAt, LeavesThePositionAndTheReadAheadAlone) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "n.txt", "one\ntwo\nthree\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "n.txt", File::modeReadWrite));
    std::string line;
    // After "one\n" is read the position is 4. ReadAt and WriteAt work at their own offsets and
    // leave the position there.
    ASSERT_TRUE(file.ReadLine(line));
    char head[3] = {};
    EXPECT_EQ(file.ReadAt(0, head, 3), 3);
    EXPECT_EQ(std::string(head, 3), "one");
    EXPECT_TRUE(file.WriteAt(4, "TWO", 3));
    EXPECT_EQ(file.GetPosition(), 4);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "two");  // read ahead before the write
    // Offset 14 is the file's size, so ReadAt gets 0 bytes there.
    EXPECT_EQ(file.ReadAt(14, head, 3), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "n.txt"), "one\nTWO\nthree\n");

    ASSERT_TRUE(file.Open(dir / "n.txt", kReadMode));
    // WriteAt fails on a file opened only for reading, and that failure also makes Close return
    // false.
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(test::ReadWholeFile(dir / "n.txt"), "one\nTWO\nthree\n");
}

TEST(FileStringClose, FailsWhenTheDeviceIsFullAndSaysWhy) {
    CFileString file;
    // /dev/full can be opened, but writing to it fails with "No space left on device". The test is
    // skipped where the device does not exist.
    if (!file.Open("/dev/full", File::modeWrite)) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(file.Write("x", 1));
    // CloseFile returns the noted failure as a Status with the system's text; Close reports it
    // only as a bool.
    EXPECT_EQ(file.CloseFile(), Status::IoError("No space left on device"));
}

TEST(FileStringRead, ReadErrorActsAsEndOfData) {
    test::TempDir dir;
    CFileString file;
    ASSERT_TRUE(file.Open(dir.Path().string(), kReadMode));  // reading a folder fails
    std::string line = "old";
    // The failed read acts as end of data: ReadLine returns false and empties line. Read then
    // returns 0 for small and large requests alike.
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_EQ(line, "");
    std::vector<char> buffer(6000);
    EXPECT_EQ(file.Read(buffer.data(), 8), 0);
    EXPECT_EQ(file.Read(buffer.data(), 6000), 0);
}

TEST(FileStringRead, AReadErrorIsNotedUntilTheFileIsClosed) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "t.txt", "line\n");
    CFileString file;
    ASSERT_TRUE(file.Open(dir / "t.txt", kReadMode));
    std::string line;
    while (file.ReadLine(line)) {}
    EXPECT_FALSE(file.ReadFailed());  // the end of a file is no failure

    ASSERT_TRUE(file.Open(dir.Path().string(), kReadMode));
    std::vector<char> buffer(6000);
    EXPECT_EQ(file.Read(buffer.data(), 6000), 0);  // straight from the file
    EXPECT_TRUE(file.ReadFailed());
    // SeekToBegin does not clear the noted failure; only Close does, as checked next.
    EXPECT_EQ(file.SeekToBegin(), 0);
    EXPECT_TRUE(file.ReadFailed());

    file.Close();
    EXPECT_FALSE(file.ReadFailed());
    ASSERT_TRUE(file.Open(dir.Path().string(), kReadMode));
    EXPECT_FALSE(file.ReadLine(line));  // through the read-ahead
    EXPECT_TRUE(file.ReadFailed());
}

TEST(FileStringOpen, ReportsFailureWithText) {
    test::TempDir dir;
    CFileString file;
    // OpenFile reports a failure as a Status with a text, where Open gives only a bool. The object
    // stays closed afterwards.
    const Status opened = file.OpenFile(dir / "missing.txt", kReadMode);
    EXPECT_FALSE(opened.ok());
    EXPECT_FALSE(opened.message().empty());
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace pv
