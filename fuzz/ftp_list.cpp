// FTP "LIST" answers: every line through the line parser, then the whole
// answer through the client's listing walk with a name filter.
#include "FuzzSupport.h"
#include "platform/Reporter.h"
#include "transport/FtpClient.h"
#include "transport/FtpListing.h"

namespace {

constexpr std::time_t kNow = 1718445600;  // 2024-06-15 10:00 UTC

// The same entry object is reused for every line, so a line that fails to parse must leave it
// fully cleared rather than holding the previous line's fields.
void CheckEntry(bool parsed, const pv::FtpListEntry& entry) {
    if (!parsed) {
        PV_FUZZ_CHECK(entry.name.empty() && !entry.mayBeFile && !entry.mayBeFolder && entry.sizeType == 0);
        return;
    }
    PV_FUZZ_CHECK(!entry.name.empty());
    PV_FUZZ_CHECK(entry.name.find('\n') == std::string::npos);
    PV_FUZZ_CHECK(entry.sizeType == 0 || entry.size >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = pv::fuzz::AsText(data, size);

    pv::FtpListParser parser([] { return kNow; });
    pv::FtpListEntry entry;
    // The loop runs while at equals the size too, so the text after the last '\n' is parsed as
    // well, and empty input gives one empty line.
    for (size_t at = 0; at <= text.size();) {
        const size_t lf = std::min(text.find('\n', at), text.size());
        const bool parsed = parser.ParseListLine(entry, text.substr(at, lf - at));
        CheckEntry(parsed, entry);
        at = lf + 1;
    }

    // The whole answer as FindFirst leaves it in its slot.
    static const char* const kPatterns[] = {"", "*", "*.wav", "a?c*.*", "*.", "*.*"};
    pv::NullReporter reporter;
    pv::FtpListingTable table;
    pv::CFtpClient client(reporter, pv::FtpClientSettings{}, table, 1, [] { return kNow; });
    const int slot = table.Take();
    PV_FUZZ_CHECK(slot >= 0);
    table.At(slot)->listing.assign(text);
    // The input's size picks the pattern, so each pattern gets used across runs.
    table.At(slot)->pattern = kPatterns[size % std::size(kPatterns)];
    size_t found = 0;
    while (client.FindNextEntry(slot)) {
        const pv::FtpListEntry* listed = client.FindEntry(slot);
        PV_FUZZ_CHECK(listed != nullptr);
        CheckEntry(true, *listed);
        // A listing cannot hold more entries than it has bytes, so this bound stops a walk that
        // never ends.
        PV_FUZZ_CHECK(++found <= text.size());
    }
    client.FindClose(slot);
    // FindClose must give the slot back, leaving no listing open.
    PV_FUZZ_CHECK(table.OpenCount() == 0);
    return 0;
}
