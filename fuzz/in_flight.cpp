// The in-flight record: the input is InFlight.dat as a crash or a full disk
// may leave it ("@" stands for the scratch folder).  The record is opened as
// at a start, and what it names is cleaned up as after a crash, among files
// of every form the clean-up removes (hidden copies, page work files, story
// notes, lock files and candidates) and forms it must keep.
//
//  - Every entry read has a key and no line break.
//  - Nothing is removed that the record does not name: only the file of a
//    copy, work file or story note entry (of that entry's form), or the lock
//    file and candidate in the folder of a lock entry.  Nothing outside
//    those folders, no finished work file ("<page>.tmp"), no story note
//    whose story is still there, and never the record itself.
//  - Entries noted afterwards read back at the next start as noted, however
//    long the stale text they replace.
// Inputs that name places outside the scratch folder, relative places or
// FTP servers are skipped: the target must not touch the machine or the
// network.
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/DirOptions.h"
#include "notify/TraceLog.h"
#include "platform/InFlightRecord.h"
#include "platform/Reporter.h"
#include "relay/CrashLeftovers.h"
#include "relay/FolderLock.h"
#include "transport/FileAccess.h"
#include "transport/FtpFile.h"

namespace {

namespace fs = std::filesystem;

const char* const kBaitNames[] = {".pvcopy-0123456789ab.part", ".pvcopy-0123456789AB.part", "page.htm.part",
                                  "page.htm.tmp", "gone.published", "kept.published", "kept.txt", "InUse.dat",
                                  "InUse12345678.tmp", "story.txt"};

std::string Root() { return pv::fuzz::Scratch() / "root"; }

// The bait files in every folder of the tree; the lock files hold owner 12345678.
void MakeTree() {
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    for (const char* folder : {"out", "out/sub", "keep", "work", "work/Pressvane"}) {
        fs::create_directories(Root() + "/" + folder);
        for (const char* name : kBaitNames)
            pv::fuzz::WriteWholeFile(Root() + "/" + folder + "/" + name,
                                     std::string_view(name) == "InUse.dat" ? "\x78\x56\x34\x12" : "bait");
    }
}

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().lexically_normal().string());
    return files;
}

std::string Replaced(std::string_view text, std::string_view token, const std::string& with) {
    std::string out;
    for (char c : text) {
        if (token.size() == 1 && c == token[0]) out += with;
        else out += c;
    }
    return out;
}

// The place an entry's value names, as the host sees it ("\" as "/").
std::string PlaceOf(const std::string& key, const std::string& value) {
    std::string place = value;
    if (pv::FolderLock::IsLockKey(key)) {
        const size_t tab = place.find('\t');
        place = tab == std::string::npos ? std::string() : place.substr(tab + 1);
    }
    for (char& c : place)
        if (c == '\\') c = '/';
    return place;
}

bool InsideRoot(const std::string& place) {
    if (place.empty()) return true;
    const std::string normal = fs::path(place).lexically_normal().string();
    return place.front() == '/' && normal.starts_with(Root() + "/") && normal.find("/..") == std::string::npos;
}

bool SafeToRun(const std::map<std::string, std::string>& entries) {
    for (const auto& [key, value] : entries) {
        const std::string place = PlaceOf(key, value);
        std::string lowered = place;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lowered.find("ftp") != std::string::npos || place.find_first_of("|:") != std::string::npos) return false;
        if (!InsideRoot(place)) return false;
    }
    return true;
}

// For comparing: folders are found whatever their letter case, as on the
// newsroom's shares.
std::string Normal(const std::string& place) {
    std::string normal = fs::path(place).lexically_normal().string();
    for (char& c : normal) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return normal;
}

// Whether the clean-up may remove the file, by the entries of the record.
bool MayRemove(const std::map<std::string, std::string>& entries, const std::string& file) {
    const std::string name = fs::path(file).filename().string();
    const std::string folder = Normal(fs::path(file).parent_path().string());
    for (const auto& [key, value] : entries) {
        const std::string place = PlaceOf(key, value);
        if (place.empty()) continue;
        if (pv::FolderLock::IsLockKey(key)) {
            const std::string lockFolder =
                Normal(place.back() == '/' ? place : fs::path(place).parent_path().string() + "/");
            if (lockFolder == folder + "/" && (name == "InUse.dat" || (name.starts_with("InUse") && name.ends_with(".tmp"))))
                return true;
            continue;
        }
        if (Normal(place) != Normal(file)) continue;
        if (key == pv::kInFlightCopy && name.starts_with(".pvcopy-") && name.ends_with(".part")) return true;
        if (key == pv::kInFlightWorkFile && name.ends_with(".part")) return true;
        if (key == pv::kInFlightStoryNote && name.ends_with(".published") &&
            !fs::exists(file.substr(0, file.size() - 10) + ".txt"))
            return true;
    }
    return false;
}

void CheckRecordRoundTrip(std::string_view text) {
    const std::string path = Root() + "/work/Pressvane/Again.dat";
    pv::fuzz::WriteWholeFile(path, text);
    {
        pv::platform::InFlightRecord record;
        PV_FUZZ_CHECK(record.Open(pv::platform::HostFiles(), path).ok());
        record.Set("copy", "x");
        record.Set("lock 2", "1\ty");
        record.Set("copy", "z");
        record.Clear("lock 2");
        record.Set("work file", "w");
    }
    pv::platform::InFlightRecord again;
    PV_FUZZ_CHECK(again.Open(pv::platform::HostFiles(), path).ok());
    const std::map<std::string, std::string> expected{{"copy", "z"}, {"work file", "w"}};
    PV_FUZZ_CHECK(again.Leftover() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = Replaced(pv::fuzz::AsText(data, size), "@", Root());
    MakeTree();
    const std::string recordPath = Root() + "/work/Pressvane/InFlight.dat";
    pv::fuzz::WriteWholeFile(recordPath, text);

    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::platform::InFlightRecord record;
    PV_FUZZ_CHECK(record.Open(pv::platform::HostFiles(), recordPath).ok());
    const std::map<std::string, std::string> leftover = record.Leftover();
    for (const auto& [key, value] : leftover) {
        PV_FUZZ_CHECK(!key.empty() && key.find_first_of("\t\n") == std::string::npos);
        PV_FUZZ_CHECK(value.find('\n') == std::string::npos);
    }

    if (SafeToRun(leftover)) {
        const std::set<std::string> before = FilesUnder(Root());
        {
            pv::FileAccess files(reporter, clock, {}, nullptr, &record);
            pv::TraceLog trace(clock);
            const std::atomic<bool> exitFlag{false};
            pv::FolderLock lock(files, reporter, trace, clock, exitFlag);
            pv::CrashLeftovers leftovers(files, lock, reporter);
            pv::RouteList routes;
            leftovers.Clean(leftover, routes);
        }
        const std::set<std::string> after = FilesUnder(Root());
        for (const std::string& file : before) {
            if (after.count(file)) continue;
            if (!MayRemove(leftover, file)) {
                std::fprintf(stderr, "removed %s, which the record does not name\n", file.c_str());
                std::abort();
            }
        }
        PV_FUZZ_CHECK(after.count(recordPath) == 1);
    }
    CheckRecordRoundTrip(pv::fuzz::AsText(data, size));
    return 0;
}
