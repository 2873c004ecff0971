// The number file ID.dat of a storage folder: the input is the file as a
// crash, a full disk or another program may leave it.
//
//  - The number handed out is the file's first four bytes (little-endian),
//    or 0 for a value beyond the largest number; always 0 to 99999.
//  - The file then holds the next number (0 after the largest) in its first
//    four bytes, and every byte after them as it was.
//  - The next call hands out that number, as five or more digits in text.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzSupport.h"
#include "platform/Reporter.h"
#include "transport/FileAccess.h"
#include "transport/FtpFile.h"

namespace {

constexpr uint32_t kLargest = 99999;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

uint32_t FirstFour(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = pv::fuzz::AsText(data, size);
    const std::string folder = pv::fuzz::Scratch().Folder();
    const std::string path = folder + "ID.dat";
    pv::fuzz::WriteWholeFile(path, bytes);

    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::FileAccess access(reporter, clock);
    pv::CFTPFile file(access);
    const int number = file.GetNextNumber(folder);
    PV_FUZZ_CHECK(number >= 0 && static_cast<uint32_t>(number) <= kLargest);
    if (bytes.size() >= 4) {
        const uint32_t stored = FirstFour(bytes);
        PV_FUZZ_CHECK(static_cast<uint32_t>(number) == (stored > kLargest ? 0 : stored));
    }
    const uint32_t next = static_cast<uint32_t>(number) == kLargest ? 0 : static_cast<uint32_t>(number) + 1;
    const std::string after = ReadWholeFile(path);
    PV_FUZZ_CHECK(after.size() == std::max<size_t>(bytes.size(), 4));
    PV_FUZZ_CHECK(FirstFour(after) == next);
    if (bytes.size() > 4) PV_FUZZ_CHECK(after.compare(4, std::string::npos, bytes.substr(4)) == 0);

    const std::string text = file.GetNextNumberText(folder);
    PV_FUZZ_CHECK(text.size() >= 5 && text.find_first_not_of("0123456789") == std::string::npos);
    PV_FUZZ_CHECK(std::stoul(text) == next);
    return 0;
}
