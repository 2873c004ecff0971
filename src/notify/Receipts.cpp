/*
 * Writes receipts of two kinds. WriteRelayReceipt builds a text of the time, output name, size and
 * any tag and cart fields, and hands it to WireMessages; a failure there posts a fatal error.
 * WriteTransmissionReceipt builds a receipt text and looks the sender up in the confirmation list
 * for a path prefix and an e-mail address. It then writes the text to a file named from the
 * prefix, file name, slug and time, and mails the text when an address is given. Nothing is
 * written or mailed unless the sender is found, and the path written is returned, empty when none.
 */
#include "notify/Receipts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "transport/FileNames.h"
#include "transport/FtpFile.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

std::string Stamp(const std::tm& t, const char* format) {
    char text[64];
    // Each format gets the fields in the order month, day, year, hour, minute, second. A format
    // naming fewer uses only the first ones, as the date-and-minute stamp does. Text longer than
    // 63 characters is cut.
    std::snprintf(text, sizeof text, format, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// strtol reads leading digits after optional whitespace and a sign; text with no digits gives 0.
int LeadingNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// A name made from a slug or a file name never leaves its folder.
std::string SafePart(std::string text) {
    MakeValidFilename(text, false);
    return text;
}

constexpr size_t kLongestFileName = 255;

// The receipt's path: the sender's prefix, the file's name and the slug, and
// the tail of outcome, sender and time.  A long slug (then a long file name)
// is cut so that the name still fits a file name: a receipt that cannot be
// made leaves its sender without word.
std::string ReceiptPath(const std::string& prefix, std::string file, std::string slug, const std::string& tail) {
    const size_t folderEnd = prefix.find_last_of("\\/");
    // Only the part of the prefix after its last slash or backslash counts, since the limit is on
    // the file name; the 2 covers the two dashes added. Example: prefix "R\abc" with a
    // 40-character tail gives 3 + 2 + 40 = 45.
    const size_t fixed = prefix.size() - (folderEnd == std::string::npos ? 0 : folderEnd + 1) + 2 + tail.size();
    if (fixed + file.size() + slug.size() > kLongestFileName) {
        const size_t room = fixed < kLongestFileName ? kLongestFileName - fixed : 0;
        // The slug keeps what the file name leaves over, but at least half the room when it is
        // that long. Example: fixed 55, file 150, slug 100 gives room 200; room minus file is 50
        // and half the room is 100. So the slug keeps 100 and the file is cut to 100, 255 in all.
        // slugRoom never exceeds room, so room minus the slug size stays non-negative.
        const size_t slugRoom = std::max(room > file.size() ? room - file.size() : 0, std::min(slug.size(), room / 2));
        slug.resize(std::min(slug.size(), slugRoom));
        file.resize(std::min(file.size(), room - slug.size()));
    }
    return prefix + "-" + file + "-" + slug + tail;
}

}  // namespace

Receipts::Receipts(FileAccess& files, WireMessages& messages, const MailSender& mail, platform::Clock& clock,
                   std::string workingFolder)
    : m_files(files), m_messages(messages), m_mail(mail), m_clock(clock), m_workingFolder(std::move(workingFolder)) {}

std::string Receipts::ConfirmationListPath() const {
    return JoinPath(m_workingFolder, "Pressvane\\ReceiptConfirmationList.dat");
}

void Receipts::WriteRelayReceipt(const RouteRelayOptions& route, const RelayReceipt& receipt) {
    if (!route.m_bSendReceiptViaPinwell) return;
    std::tm now{};
    platform::Clock::LocalTime(m_clock.NowSeconds(), now);
    std::string text = Stamp(now, "%02d/%02d/%04d %02d:%02d\n\n");
    text += "Received " + receipt.outputFileName + "\n";
    text += "File Size: " + std::to_string(receipt.outputSize) + "\n";
    if (!receipt.outputTags.empty()) {
        text += "\nOUTPUT FILE: \n";
        for (const auto& [label, value] : receipt.outputTags) text += label + value + "\n";
    }
    if (receipt.hasInputCart) {
        text += "\nINPUT FILE: \n";
        for (const auto& [label, value] : receipt.inputCart) text += label + value + "\n";
        text += "Cart Property m_strEntireCartChunk: " + receipt.entireCartChunk;
    }
    if (Status written = m_messages.WriteMessage("", text); !written.ok()) {
        // The cause goes to the status line first; the fatal error then names the failed receipt.
        if (!written.message().empty()) m_files.GetReporter().Status(written.message(), true);
        m_messages.PostFatalError(&route, "", "Can't write receipt file to Pinwell.");
    }
}

bool Receipts::FindSender(int sender, std::string& prefix, std::string& address) {
    CFTPFile list(m_files);
    if (!list.Open(ConfirmationListPath(), platform::File::modeRead | platform::File::shareDenyNone)) return false;
    bool found = false;
    for (std::string line; list.ReadLine(line);) {
        const size_t first = line.find(';');
        // A line without any ';' counts as sender 0.
        const int number = first == std::string::npos ? 0 : LeadingNumber(line.substr(0, first));
        if (number != sender) continue;
        const size_t second = line.find(';', first + 1);
        if (second != std::string::npos) {
            // The fields are number;prefix;address, and the address is everything after the second
            // ';'.
            prefix = line.substr(first + 1, second - first - 1);
            address = line.substr(second + 1);
            found = true;
        }
        break;  // the first line of the sender decides, usable or not
    }
    list.Close();
    return found;
}

std::string Receipts::WriteTransmissionReceipt(const TransmissionSubject& subject, int kind, const Location& file,
                                               bool success) {
    // Kind 1 is gated by the file-confirmation option, and every other kind by the e-mail option.
    if (kind == 1 ? !subject.confirmFile : !subject.confirmEmail) return {};
    CFTPFile sizer(m_files);
    const int64_t size = sizer.GetFileSize(file);
    const std::string& path = file.Display();
    const std::time_t nowSeconds = m_clock.NowSeconds();
    std::tm now{};
    platform::Clock::LocalTime(nowSeconds, now);
    const char* outcome = success ? "Success" : "Failure";
    std::string fileName;
    SplitFolderAndName(path, nullptr, &fileName);

    std::string text = kind == 1 ? subject.slug + " z z\n" : subject.slug + "-" + outcome + " z z\n";
    text += Stamp(now, "%02d/%02d/%04d %02d:%02d:%02d\n");
    text += "*** Quillmark Pressvane Transmission ***\nSent by: " + std::to_string(subject.senderNumber) +
            "\nFilename: " + path + "\nSize: " + std::to_string(size) + "\n";
    // Only kind 0 gets the received or not-received sentence and, on failure, the request to
    // resend.
    if (kind == 0) {
        text += "File: " + path + (success ? " was" : " was NOT") + " successfully received.\n";
        if (!success) text += "Please ask whoever sent this file to resend it.\n";
    }

    std::string prefix, address, receiptPath;
    // With no usable list entry for the sender, neither a file nor a mail is made.
    if (!FindSender(subject.senderNumber, prefix, address)) return {};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.Steady().time_since_epoch()).count();
    char tail[96];
    // After the local time to the second, the tail ends in the steady clock's milliseconds modulo
    // 1000.
    std::snprintf(tail, sizeof tail, "-%s-%d-%02d-%02d-%04d-%02d-%02d-%02d-%d.txt", outcome, subject.senderNumber,
                  now.tm_mon + 1, now.tm_mday, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec,
                  static_cast<int>(millis % 1000));
    // The file name and slug are made valid file name parts before being cut to length.
    receiptPath = ReceiptPath(prefix, SafePart(fileName), SafePart(subject.slug), tail);
    CFTPFile receipt(m_files);
    if (receipt.Open(receiptPath, platform::File::modeCreate | platform::File::modeWrite | platform::File::shareExclusive)) {
        receipt.WriteText(text);
        // A receipt that does not close cleanly counts as none written, and the empty path is
        // returned.
        if (!receipt.Close()) receiptPath.clear();
    } else {
        receiptPath.clear();
    }
    // The mail goes out whether or not the receipt file was written.
    if (!address.empty()) {
        // A receipt is best effort: one that cannot be mailed is not said.
        m_mail.SendMail({address,
                         subject.slug + " " + fileName + " " + outcome + " " +
                             Stamp(now, "%02d/%02d/%04d %02d:%02d:%02d"),
                         text, {}, ""});
    }
    return receiptPath;
}

}  // namespace pv
