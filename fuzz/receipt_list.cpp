// The receipt confirmation list ReceiptConfirmationList.dat: the input is
// the list ("<sender>;<receipt prefix>;<address>" lines; "@" stands for the
// scratch folder), then (after a NUL byte) the story's slug, then (after
// another) the name of the file the receipt is for.  Sender 7 asks for a
// receipt file.
//
//  - A receipt is written only for a sender the list names, and then
//    under the prefix of one of its lines: whatever the slug and the file
//    name, the rest of the receipt's path is one file name.
//  - The receipt is the only file made, and the list is left as it was.
// Lists whose prefixes lead outside the scratch folder or to a server are
// skipped: the target must not write elsewhere on the machine.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "notify/MailSender.h"
#include "notify/Receipts.h"
#include "notify/WireMessages.h"
#include "platform/Reporter.h"
#include "transport/FileAccess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSender = 7;

std::string_view NextPart(std::string_view& input) {
    const size_t cut = input.find('\0');
    const std::string_view part = input.substr(0, cut);
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    return part;
}

std::string Root() { return pv::fuzz::Scratch() / "root"; }

// Lines end in LF, CR LF or a CR alone, as the service reads them.
std::vector<std::string> Lines(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The receipt prefixes of the list's lines (between the first two ";").
std::vector<std::string> Prefixes(const std::string& text) {
    std::vector<std::string> prefixes;
    for (const std::string& line : Lines(text)) {
        const size_t first = line.find(';');
        if (first == std::string::npos) continue;
        const size_t second = line.find(';', first + 1);
        if (second != std::string::npos) prefixes.push_back(line.substr(first + 1, second - first - 1));
    }
    return prefixes;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool Harmless(std::string_view text) {
    const std::string lowered = Lowered(text);
    return lowered.find("ftp") == std::string::npos && lowered.find("..") == std::string::npos &&
           lowered.find_first_of("|:") == std::string::npos;
}

bool PrefixesStayInside(const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        if (!prefix.starts_with(Root() + "/") || !Harmless(prefix)) return false;
    return true;
}

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().lexically_normal().string());
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = pv::fuzz::AsText(data, size);
    std::string list;
    for (char c : NextPart(input)) {
        if (c == '@') list += Root();
        else list += c;
    }
    const std::string slug(NextPart(input));
    const std::string fileName(input);
    const std::vector<std::string> prefixes = Prefixes(list);
    if (!PrefixesStayInside(prefixes) || !Harmless(fileName)) return 0;

    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    for (const char* folder : {"work/Pressvane", "receipts", "files"}) fs::create_directories(Root() + "/" + folder);
    const std::string listPath = Root() + "/work/Pressvane/ReceiptConfirmationList.dat";
    pv::fuzz::WriteWholeFile(listPath, list);
    const std::set<std::string> before = FilesUnder(Root());

    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::FileAccess access(reporter, clock);
    pv::WireMessages messages(access, reporter, Root() + "/work/");
    const pv::MailSender mail;
    pv::Receipts receipts(access, messages, mail, clock, Root() + "/work/");
    const pv::TransmissionSubject subject{slug, kSender, true, true};
    const pv::Location file = pv::Location::Parse(Root() + "/files/" + fileName);
    const std::string receipt = receipts.WriteTransmissionReceipt(subject, 1, file, true);

    std::set<std::string> after = FilesUnder(Root());
    if (!receipt.empty()) {
        bool underPrefix = false;
        for (const std::string& prefix : prefixes)
            underPrefix = underPrefix || (receipt.starts_with(prefix) &&
                                          receipt.find_first_of("\\/", prefix.size()) == std::string::npos);
        PV_FUZZ_CHECK(underPrefix);
        std::string written = receipt;
        for (char& c : written)
            if (c == '\\') c = '/';
        // Folders are found whatever their letter case, as on the newsroom's shares.
        const std::string wanted = Lowered(fs::path(written).lexically_normal().string());
        size_t erased = 0;
        for (auto file = after.begin(); file != after.end();)
            file = Lowered(*file) == wanted ? (++erased, after.erase(file)) : std::next(file);
        PV_FUZZ_CHECK(erased == 1);
    }
    PV_FUZZ_CHECK(after == before);
    std::string listAfter;
    if (FILE* in = std::fopen(listPath.c_str(), "rb")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) listAfter.append(buffer, got);
        std::fclose(in);
    }
    PV_FUZZ_CHECK(listAfter == list);
    return 0;
}
