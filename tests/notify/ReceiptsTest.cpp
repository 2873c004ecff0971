/*
 * Tests the Receipts writer, which writes relay receipts into a numbered relay folder and
 * transmission receipts into the folder listed for a sender. The fixture wires FileAccess,
 * WireMessages, a default MailSender and Receipts to one temporary folder with a fake clock and a
 * recording reporter. List() rewrites the sender list, whose lines hold semicolon-separated
 * fields: sender number, receipt folder and a third field. Tests read the written files back and
 * check their names and text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "notify/Receipts.h"
#include "support/FakeClock.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

class ReceiptFiles : public ::testing::Test {
protected:
    // The sender list is read from this subfolder, so it must exist before List writes the file.
    ReceiptFiles() { fs::create_directories(dir / "Pressvane"); }
    void List(const std::string& text) { test::WriteWholeFile(dir / "Pressvane/ReceiptConfirmationList.dat", text); }
    // Returns an empty list when the folder does not exist. Directory order is unspecified, so
    // tests rely only on counts or a single entry.
    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir dir;
    test::FakeClock clock;
    test::RecordingReporter reporter;
    FileAccess files{reporter, clock};
    WireMessages messages{files, reporter, dir.Folder()};
    MailSender mail;
    Receipts receipts{files, messages, mail, clock, dir.Folder()};
};

TEST_F(ReceiptFiles, RelayReceiptOfAPlainFileHasDateNameAndSize) {
    CDirOptions route;
    route.relay.m_bSendReceiptViaPinwell = true;
    // The size 5000000000 does not fit in 32 bits; the expected text checks that it is printed
    // whole.
    receipts.WriteRelayReceipt(route.relay, {"weather.txt", 5000000000LL, {}, {}, false, ""});
    const std::string text = test::ReadWholeFile(dir / "PINWELL/Pvane000.txt");
    std::tm local{};
    // The expected date comes from the same fake clock through the same local-time conversion, so
    // the check holds in any time zone.
    platform::Clock::LocalTime(clock.NowSeconds(), local);
    char date[64];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d\r\n\r\n", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    EXPECT_EQ(text, std::string(date) + "Received weather.txt\r\nFile Size: 5000000000\r\n");

    // With the flag off no receipt is written, so the next numbered file never appears.
    route.relay.m_bSendReceiptViaPinwell = false;
    receipts.WriteRelayReceipt(route.relay, {"other.txt", 1, {}, {}, false, ""});
    EXPECT_FALSE(fs::exists(dir / "PINWELL/Pvane001.txt"));
}

TEST_F(ReceiptFiles, TransmissionReceiptGoesToTheSendersFolder) {
    const std::string folder = dir.Folder() + "Receipts/";
    fs::create_directories(folder);
    // Only the entry for sender 17 points at the receipts folder; the entry for sender 3 must not
    // be used.
    List("3;" + dir.Folder() + "Other/;x@y\r\n17;" + folder + ";\r\n");
    test::WriteWholeFile(dir / "story.txt", "12345");
    const std::string written = receipts.WriteTransmissionReceipt({"SLUG", 17, true, false}, 1, Location::Parse(dir / "story.txt"), true);
    ASSERT_EQ(Files(folder).size(), 1u);
    const std::string name = Files(folder).front();
    // Only the start of the name is checked: a dash, the file name, the slug, the result and the
    // sender number.
    EXPECT_EQ(name.rfind("-story.txt-SLUG-Success-17-", 0), 0u) << name;
    const std::string text = test::ReadWholeFile(written);
    EXPECT_EQ(text.rfind("SLUG z z\r\n", 0), 0u);
    EXPECT_NE(text.find("*** Quillmark Pressvane Transmission ***\r\nSent by: 17\r\nFilename: " + (dir / "story.txt") +
                        "\r\nSize: 5\r\n"),
              std::string::npos);

    // A path with credentials is sized as that user and shown without them.
    const std::string shown = test::ReadWholeFile(receipts.WriteTransmissionReceipt(
        {"SLUG", 17, true, false}, 1, Location::Parse(dir.Folder() + "|editor|s3cret|story.txt"), true));
    EXPECT_NE(shown.find("Filename: " + (dir / "story.txt") + "\r\nSize: 5\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(shown.find("editor"), std::string::npos);
}

TEST_F(ReceiptFiles, FailedAttachmentAsksForAResend) {
    const std::string folder = dir.Folder() + "Receipts/";
    fs::create_directories(folder);
    List("17;" + folder + ";\r\n");
    // A failed transfer appends "-Failure" to the slug on the first line and asks for a resend.
    const std::string written = receipts.WriteTransmissionReceipt({"SLUG", 17, false, true}, 0, Location::Parse(dir / "clip.wav"), false);
    const std::string text = test::ReadWholeFile(written);
    EXPECT_EQ(text.rfind("SLUG-Failure z z\r\n", 0), 0u);
    EXPECT_NE(text.find("File: " + (dir / "clip.wav") +
                        " was NOT successfully received.\r\nPlease ask whoever sent this file to resend it.\r\n"),
              std::string::npos);
    // An alias that asked only for files gives no receipt for attachments.
    EXPECT_EQ(receipts.WriteTransmissionReceipt({"SLUG", 17, true, false}, 0, Location::Parse(dir / "clip.wav"), true), "");
}

TEST_F(ReceiptFiles, FirstLineOfASenderDecidesAndHostileSlugsStayInTheFolder) {
    const std::string folder = dir.Folder() + "Receipts/";
    fs::create_directories(folder);
    // The first line for sender 17 has only one field. Because the first matching line decides, no
    // receipt is written even though a valid line follows.
    List("17;only-one-field\r\n17;" + folder + ";\r\n");
    EXPECT_EQ(receipts.WriteTransmissionReceipt({"SLUG", 17, true, true}, 1, Location::Parse(dir / "s.txt"), true), "");
    EXPECT_TRUE(Files(folder).empty());

    List("17;" + folder + ";\r\n");
    const std::string written =
        receipts.WriteTransmissionReceipt({"../../etc/evil", 17, true, false}, 1, Location::Parse(dir / "s.txt"), true);
    ASSERT_FALSE(written.empty());
    // The folder string ends in '/', so its parent_path is the folder itself; the slug's "../"
    // parts must not lead out of it.
    EXPECT_EQ(fs::path(written).parent_path(), fs::path(folder).parent_path());
    EXPECT_EQ(Files(folder).size(), 1u);

    // A slug too long for a file name is cut: the sender still gets word.
    const std::string cut = receipts.WriteTransmissionReceipt({std::string(300, 's'), 17, true, false}, 1,
                                                              Location::Parse(dir / "s.txt"), true);
    ASSERT_FALSE(cut.empty());
    // 255 bytes is the usual limit on one file-name component; the name is cut to fit rather than
    // the receipt being dropped.
    EXPECT_LE(fs::path(cut).filename().string().size(), 255u);
    EXPECT_NE(fs::path(cut).filename().string().find("-s.txt-sss"), std::string::npos);
    EXPECT_EQ(Files(folder).size(), 2u);
}

}  // namespace
}  // namespace pv
