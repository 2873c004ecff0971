/*
 * Tests the mail sender end to end against an in-process SMTP test server, and tests the text
 * helpers it uses to encode mail. The fixture builds a sender aimed at that server's loopback
 * port, using the server's user and whichever password a test passes in. Each test calls SendMail,
 * waits for the server to record the expected number of messages, then checks the recorded
 * envelope, the raw text or the parsed fields. Failure tests check the start of the returned error
 * text and that nothing was delivered. The last three tests call the UTF-8 repair, line-end and
 * subject helpers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "notify/MailSender.h"
#include "notify/MailText.h"
#include "support/SmtpServer.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;

// Decodes base64 by shifting six bits into value for each alphabet character and emitting the
// oldest eight bits whenever at least eight are buffered. Only the low bits of value are ever
// read, so its growth does no harm. Example: "TWE=" gives T=19, then W=22, which makes 12 bits and
// emits 77 ('M'). E=4 makes 10 bits and emits 0x61 ('a'). The '=' is skipped, giving "Ma".
std::string DecodeBase64(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9') digit = c - '0' + 52;
        else if (c == '+') digit = 62;
        else if (c == '/') digit = 63;
        // Padding '=' and the CR LF that split encoded lines are skipped here, so a whole
        // attachment body can be decoded as one string.
        if (digit < 0) continue;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Shifting right by the bits still pending leaves those low bits in value for the next
            // byte.
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Each test gets a fresh SMTP server and a fresh temporary folder, so message counts start at
// zero.
class Mail : public ::testing::Test {
protected:
    MailSender Sender(const std::string& password) const {
        MailSender sender(MailSettings{"127.0.0.1:" + std::to_string(server.Port()), server.User(), password, "pressvane@newsroom.test",
                          std::chrono::seconds(5), std::chrono::seconds(20)});
        return sender;
    }
    test::SmtpServer server;
    test::TempDir dir;
};

TEST_F(Mail, StartupMailArrivesWithSubjectAndSender) {
    std::string error;
    error = Sender(server.Password()).SendMail({"desk@newsroom.test", "Pressvane is starting up 12/9/2026 06:05",
                                                    "Pressvane is starting up 12/9/2026 06:05", {}, ""}).message();
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server.WaitForMessages(1, 10s));
    const auto message = server.Messages().front();
    EXPECT_EQ(message.mailFrom, "pressvane@newsroom.test");
    EXPECT_EQ(message.recipients, (std::vector<std::string>{"desk@newsroom.test"}));
    // An ASCII subject is expected to appear unencoded, and the trailing CR LF proves the header
    // ends on its own line.
    EXPECT_NE(message.raw.find("Subject: Pressvane is starting up 12/9/2026 06:05\r\n"), std::string::npos);
    EXPECT_NE(message.raw.find("From: pressvane@newsroom.test"), std::string::npos);
}

TEST_F(Mail, AttachmentArrivesIntact) {
    std::string bytes;
    // Because 7 is odd, i*7 taken modulo 256 runs through all 256 byte values, zero and high bytes
    // included. Any byte the encoding mangles therefore changes the comparison.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
    test::WriteWholeFile(dir / "clip.wav", bytes);
    std::string error;
    error = Sender(server.Password()).SendMail({"desk@newsroom.test", "CFtpFile::CopyFile Error", "see attached",
                                                    {dir / "clip.wav"}, ""}).message();
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server.WaitForMessages(1, 10s));
    const std::string raw = server.Messages().front().raw;
    // The first occurrence of the file name is in the attachment's part headers. The body starts
    // after the next blank line and runs to the CR LF before the closing boundary's "--".
    const size_t name = raw.find("clip.wav");
    ASSERT_NE(name, std::string::npos);
    const size_t start = raw.find("\r\n\r\n", name) + 4;
    const size_t end = raw.find("\r\n--", start);
    EXPECT_EQ(DecodeBase64(raw.substr(start, end - start)), bytes);
}

TEST_F(Mail, FailuresGiveTheirTextsAndDeliverNothing) {
    std::string error;
    error = Sender("wrong").SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    // rfind with a start position of 0 can only match at index 0, so comparing its result with 0
    // tests whether the error starts with this prefix.
    EXPECT_EQ(error.rfind("Postie can't Login to SMTP server: 127.0.0.1. Error: ", 0), 0u) << error;

    // The attachment path names a file the test never created, so the sender must fail while
    // adding it.
    error = Sender(server.Password()).SendMail({"desk@newsroom.test", "s", "m", {dir / "missing.wav"}, ""}).message();
    EXPECT_EQ(error.rfind("Postie can't add email attachment. Error: ", 0), 0u) << error;

    // A default-constructed sender has no settings and reports a fixed text instead of trying to
    // connect.
    MailSender unconfigured;
    error = unconfigured.SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    EXPECT_EQ(error, "Can't send email via Postie because Postie is not installed.");

    // The port is read before Stop so the next sender aims at a port that no longer answers. The
    // server still holds its recorded list, which stays empty.
    const int port = server.Port();
    server.Stop();
    MailSender closed(MailSettings{"127.0.0.1:" + std::to_string(port), "mailer", "x", "a@b.test"});
    error = closed.SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    EXPECT_EQ(error.rfind("Postie can't connect to SMTP server: 127.0.0.1. Error: ", 0), 0u) << error;
    EXPECT_EQ(server.Messages().size(), 0u);
}

TEST_F(Mail, EmptyUserSendsWithoutLoggingIn) {
    // This server accepts mail without authentication, so an empty user must lead to no AUTH
    // command at all. The log check proves that no AUTH was sent.
    test::SmtpServer open(test::SmtpServer::Options{.requireAuth = false});
    MailSender sender(MailSettings{"127.0.0.1:" + std::to_string(open.Port()), "", "", "pressvane@newsroom.test"});
    std::string error;
    error = sender.SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    EXPECT_EQ(error, "");
    // The file access's failure mails go the same way.
    DebugMailer debug(sender, "engineer@newsroom.test");
    EXPECT_TRUE(debug.SendFileError("CFtpFile::CopyFile Error", "m", {}).ok());
    // Two messages are expected: the direct send and the debug mailer's file-error mail.
    ASSERT_TRUE(open.WaitForMessages(2, 10s)) << open.Log();
    for (const auto& message : open.Messages()) EXPECT_FALSE(message.authenticated);
    EXPECT_EQ(open.Log().find(">> b'AUTH"), std::string::npos) << open.Log();

    // A server that insists on a log-in says which settings to fill in.
    MailSender anonymous(MailSettings{"127.0.0.1:" + std::to_string(server.Port()), "", "", "pressvane@newsroom.test"});
    // The fixture's server requires a log-in, so an empty user fails at log-in, and the error
    // names the "User ID" setting.
    error = anonymous.SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    EXPECT_EQ(error.rfind("Postie can't Login to SMTP server: 127.0.0.1. Error: ", 0), 0u) << error;
    EXPECT_NE(error.find("\"User ID\""), std::string::npos) << error;
}

// Names arrive as the operator sees them whether the host wrote them in UTF-8
// or they came as Windows-1252; line ends arrive as CR LF (the server refuses
// anything else).
TEST_F(Mail, NamesArriveEncodedOnceAndLinesEndInCrLf) {
    // Thirty repeats of the word in the comment plus a final multi-byte character give a name long
    // enough that the encoded subject and attachment name must be split across lines.
    const std::string longName = [] {
        std::string name;
        for (int i = 0; i < 30; ++i) name += "\xc3\xa9t\xc3\xa9 ";  // "été "
        return name + "\xe2\x82\xac.wav";
    }();
    // Each case pairs the raw bytes of a file name with the UTF-8 text the operator should see
    // after decoding.
    const struct {
        const char* what;
        std::string name;  // the bytes of the file name
        std::string shown; // as UTF-8
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac.wav", "caf\xc3\xa9 \xe2\x82\xac.wav"},
        {"Windows-1252", "caf\xe9 \x80.wav", "caf\xc3\xa9 \xe2\x82\xac.wav"},
        {"plain ASCII with a quote", "say \"hi\".wav", "say \"hi\".wav"},
        {"long UTF-8", longName, longName},
        {"longest Windows-1252", std::string(250, '\xe9') + ".wav", [] {
             // 250 single bytes each become two UTF-8 bytes, so the expected name is 504 bytes,
             // while the name on disk is 254.
             std::string shown;
             for (int i = 0; i < 250; ++i) shown += "\xc3\xa9";
             return shown + ".wav";
         }()},
    };
    // The server keeps every message across iterations, so the wait is for the running total and
    // back() is the message just sent.
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteWholeFile(dir / c.name, "RIFF");
        std::string error;
        error = Sender(server.Password()).SendMail({"desk@newsroom.test", "Received " + c.name,
                                                        "File " + c.name + "\nline two\rline three\r\n",
                                                        {dir / c.name}, ""}).message();
        ASSERT_EQ(error, "");
        ASSERT_TRUE(server.WaitForMessages(++count, 10s)) << server.Log();
        const auto message = server.Messages().back();
        ASSERT_EQ(message.parseError, "") << message.raw;
        EXPECT_EQ(message.subject, "Received " + c.shown);
        EXPECT_EQ(message.text, "File " + c.shown + "\r\nline two\r\nline three\r\n");
        EXPECT_EQ(message.attachmentNames, std::vector<std::string>{c.shown});
        // Walks every CR LF-terminated line of the raw message and checks it against the mail
        // format's 998-character line limit.
        for (size_t at = 0, end; (end = message.raw.find("\r\n", at)) != std::string::npos; at = end + 2)
            EXPECT_LE(end - at, 998u);
    }
}

TEST_F(Mail, SilentServerIsAConnectFailure) {
    // The silent server accepts connections but never sends a greeting. With a one-second first
    // timeout the sender gives up and reports a connect failure.
    test::SmtpServer silent(test::SmtpServer::Options{.silent = true});
    MailSender sender(MailSettings{"127.0.0.1:" + std::to_string(silent.Port()), "mailer", "pw", "pressvane@newsroom.test",
                      std::chrono::seconds(1), std::chrono::seconds(20)});
    std::string error;
    error = sender.SendMail({"desk@newsroom.test", "s", "m", {}, ""}).message();
    EXPECT_EQ(error.rfind("Postie can't connect to SMTP server: 127.0.0.1. Error: ", 0), 0u) << error;
    EXPECT_NE(error.find("no greeting"), std::string::npos) << error;
}

// MailUtf8 keeps well-formed UTF-8 sequences and reads any byte outside one as Windows-1252.
// Malformed sequences (overlong, surrogate, truncated, out of range) are therefore converted byte
// by byte rather than kept.
TEST(MailText, ValidUtf8IsKeptAndOtherBytesAreWindows1252) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xf0\x9f\x93\xbb on air \xe2\x82\xac", "\xf0\x9f\x93\xbb on air \xe2\x82\xac"},
        {"caf\xe9 \x80 \x96", "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x93"},
        {"caf\xc3\xa9/caf\xe9", "caf\xc3\xa9/caf\xc3\xa9"},                       // mixed
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                                          // overlong
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},                          // surrogate
        {"ab\xe2\x82", "ab\xc3\xa2\xe2\x80\x9a"},                                  // cut short
        {"\xf4\x90\x80\x80", "\xc3\xb4\xef\xbf\xbd\xe2\x82\xac\xe2\x82\xac"},      // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(MailUtf8(c.in), c.out) << c.in;
}

// LF, lone CR and CR LF each become one CR LF, and an existing CR LF is not doubled. Example:
// "\n\r\r\n\n\r" splits as LF, CR, CR LF, LF, CR, giving five CR LF pairs.
TEST(MailText, EveryLineEndBecomesCrLf) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\r\r\n\n\r", "\r\n\r\n\r\n\r\n\r\n"},
        {"no line end", "no line end"},
    };
    for (const auto& c : cases) EXPECT_EQ(CrLfLines(c.in), c.out);
}

TEST(MailText, SubjectsStayOnOneLineAndNonAsciiIsEncoded) {
    // CR and LF are each replaced with a space, which is why two spaces appear. This keeps the
    // subject on one header line, so no extra header can be slipped in.
    EXPECT_EQ(MailSubjectHeader("a\r\nBcc: x@y"), "a  Bcc: x@y");
    // A non-ASCII subject is first repaired to UTF-8, then emitted as one base64 encoded word.
    EXPECT_EQ(MailSubjectHeader("Caf\xe9 \x80"), "=?UTF-8?B?" + Base64("Caf\xc3\xa9 \xe2\x82\xac") + "?=");
    EXPECT_EQ(Base64("Ma"), "TWE=");
}

}  // namespace
}  // namespace pv
