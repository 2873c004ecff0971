#pragma once
// Templates read once and kept in memory.  A template on this host is held
// by its path and served again for as long as the file is the same one
// (device and inode), of the same size and modified at the same moment;
// when any of them changes it is read again, so an operator's edit shows in
// the next page.  A file modified less than two seconds before it was read
// is read again every time until it has settled: a change within the same
// tick of the file system's clock would not move its time.  Templates on
// FTP servers are read afresh every time.
//
// The publishing service owns one cache and hands it to everything that
// reads templates; pages are filled on one thread at a time.
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "platform/FileMode.h"
#include "transport/FileAccess.h"
#include "transport/Location.h"

namespace pv {

class TemplateCache {
public:
    static constexpr auto kSettleTime = std::chrono::seconds(2);

    enum class ReadResult { ok, cannotOpen, cannotRead, cannotClose };
    struct Template {
        ReadResult result = ReadResult::cannotOpen;
        std::shared_ptr<const std::string> bytes;  // the whole file when ok or cannotClose
    };

    explicit TemplateCache(FileAccess& files) : m_files(files) {}
    TemplateCache(const TemplateCache&) = delete;
    TemplateCache& operator=(const TemplateCache&) = delete;

    // The template's bytes as the file holds them now.
    Template Read(const Location& where);

private:
    struct Held {
        platform::FileStamp stamp;
        std::chrono::system_clock::time_point readAt{};
        std::shared_ptr<const std::string> bytes;
        bool Settled() const { return stamp.modified + kSettleTime < readAt; }
    };

    Template ReadFile(const Location& where);

    FileAccess& m_files;
    std::map<std::string, Held> m_held;  // by host path as written
};

}  // namespace pv
