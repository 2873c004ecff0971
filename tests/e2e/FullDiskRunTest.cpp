// A run of the service whose writes stop part way, as on a full disk (the
// service runs under a file size limit, with SIGXFSZ ignored, so a write past
// the limit fails as a write to a full disk does): a relayed file and a page
// that do not fit fail, and what is said gives the cause in the words of the
// part that failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The file size limit: 100 blocks of 512 bytes (the shell's unit).
constexpr size_t kLimitBytes = 100 * 512;

class FullDisk : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) {
        fs::create_directories(work.Path() / name);
        return work.Folder() + name + "/";
    }
    void Input(const std::string& path, const std::string& bytes) {
        test::WriteWholeFile(path, bytes);
        fs::last_write_time(path, fs::file_time_type::clock::now() - 1min);
    }
    int RunWithFileSizeLimit() {
        const std::string script = "trap '' XFSZ; ulimit -f " + std::to_string(kLimitBytes / 512) + "; exec \"$@\"";
        test::ChildProcess child({"/bin/sh", "-c", script, "sh", PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once",
                                  "EasyExit", "/M"},
                                 scratch / "out.txt", {"PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()});
        return child.Wait(60s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }

    test::TempDir work;
    test::TempDir scratch;
};

TEST_F(FullDisk, AFailedWriteSaysWhyInTheWordsOfWhatFailed) {
    // Two outputs: the first gets a copy (the last might take the file by a rename).
    const std::string relayIn = Folder("relay"), out = Folder("out"), out2 = Folder("out2"), stories = Folder("stories");
    const std::string templates = Folder("templates"), site = Folder("site");
    Folder("Pressvane");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=No\r\nDelay=1\r\n[ONHOLD]\r\nWarn-via-PINWELL=No\r\n[MoveFiles]\r\nIn0=" +
                             relayIn + "\r\nOut0=" + out + ", " + out2 + "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nIn1=" + stories +
                             "\r\nOut1=\r\nProcessDatFiles1=No\r\nProcessTxtFiles1=Yes\r\nAliases1=Web\r\n"
                             "ScanTwice1=No\r\n");
    test::WriteWholeFile(work / "Pressvane/DBFolder.dat",
                         "Web;output_filename=" + site + "Page.htm;replace_file;template_directory=" + templates +
                             "\r\n");
    // The page is longer than the limit.
    test::WriteWholeFile(templates + "TextTemplate.htm",
                         "<html><body>\r\n<!--Quillmark Story -->\r\n" + std::string(kLimitBytes, 'x') +
                             "\r\n</body></html>\r\n");
    Input(stories + "vote.txt", "TQ32_SCRIPT1\r\nFILESLUG:Vote\r\nThe council voted.\r\n");
    Input(relayIn + "big.txt", std::string(2 * kLimitBytes, 'b'));

    ASSERT_EQ(RunWithFileSizeLimit(), 0) << Output();
    const std::string output = Output();
    const std::string cause = "File too large";  // what the system says of a write past the limit

    // The relayed file: the relay's words, with the cause; it stays for the
    // next pass.
    EXPECT_NE(output.find("Unable to transfer file big.txt."), std::string::npos) << output;
    EXPECT_EQ(output.find("attached file big.txt"), std::string::npos) << output;
    EXPECT_EQ(output.find("Copy of compressed output file failed."), std::string::npos) << output;
    const size_t relayed = output.find("Destination File: " + out + "big.txt.");
    ASSERT_NE(relayed, std::string::npos) << output;
    EXPECT_NE(output.find(cause, relayed), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(relayIn + "big.txt"));

    // The page: the close failure with its cause; the story stays.
    const size_t closed = output.find("Cannot close the text files.");
    ASSERT_NE(closed, std::string::npos) << output;
    const size_t error = output.find(" Error: cannot write " + site + "Page.htm", closed);
    ASSERT_NE(error, std::string::npos) << output;
    EXPECT_NE(output.substr(error, output.find('\n', error) - error).find(cause), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(stories + "vote.txt") || fs::exists(stories + "OnHold/vote.txt")) << output;
    EXPECT_FALSE(fs::exists(site + "Page.htm"));
}

}  // namespace
}  // namespace pv
