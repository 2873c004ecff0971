// The record of archive rows kept beside a database until the database takes
// them: read back after a crash or a refused commit, so whatever a cut or
// damaged file holds is either refused whole or read into rows that write
// back to a record which reads the same again.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "publish/PendingArchiveRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pv::PendingPublication read;
    if (!pv::ParsePendingRecord(text, read)) return 0;
    const std::string written = pv::PendingRecordText(read);
    pv::PendingPublication again;
    PV_FUZZ_CHECK(pv::ParsePendingRecord(written, again));
    PV_FUZZ_CHECK(pv::PendingRecordText(again) == written);
    PV_FUZZ_CHECK(again.rows.audio.size() == read.rows.audio.size());
    PV_FUZZ_CHECK(again.rows.story.has_value() == read.rows.story.has_value());
    return 0;
}
