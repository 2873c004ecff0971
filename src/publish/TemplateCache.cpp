/*
 * Serves template bytes from memory while a local file's stamp matches the one held and the held
 * copy has settled, and reads the file otherwise. FTP locations and locations with a problem
 * always go straight to ReadFile, and a copy is held only when the stamp was the same before and
 * after the read.
 */
#include "publish/TemplateCache.h"

#include <memory>

#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr unsigned kTemplateReadMode = platform::File::modeRead | platform::File::shareDenyNone;
constexpr int64_t kReadChunk = 64 * 1024;

}  // namespace

TemplateCache::Template TemplateCache::Read(const Location& where) {
    if (where.IsFtp() || !where.Problem().ok()) return ReadFile(where);
    platform::FileStamp before;
    if (platform::StampOf(m_files.Host(), where.Path(), before) != platform::Existence::present || !before.regular) {
        m_held.erase(where.Path());
        return ReadFile(where);
    }
    const auto found = m_held.find(where.Path());
    // A file modified at t and held from a read at t plus one second is not yet settled, so it is
    // read again.
    if (found != m_held.end() && found->second.stamp == before && found->second.Settled())
        return {ReadResult::ok, found->second.bytes};
    const auto readAt = std::chrono::system_clock::now();
    Template read = ReadFile(where);
    platform::FileStamp after;
    // Held only when the file stood still while it was read.
    if (read.result == ReadResult::ok && platform::StampOf(m_files.Host(), where.Path(), after) == platform::Existence::present &&
        after == before)
        m_held.insert_or_assign(where.Path(), Held{after, readAt, read.bytes});
    else
        m_held.erase(where.Path());
    return read;
}

TemplateCache::Template TemplateCache::ReadFile(const Location& where) {
    CFTPFile file(m_files);
    if (!file.Open(where, kTemplateReadMode)) return {};
    auto bytes = std::make_shared<std::string>();
    if (const int64_t length = file.GetLength(); length > 0) bytes->reserve(static_cast<size_t>(length));
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    // Reads until Read returns zero or less; ReadFailed then tells an error apart from the end of
    // the file.
    for (int64_t got; (got = file.Read(chunk.get(), kReadChunk)) > 0;) bytes->append(chunk.get(), static_cast<size_t>(got));
    if (file.ReadFailed()) {
        file.Close();
        return {ReadResult::cannotRead, nullptr};
    }
    // The bytes come back with cannotClose too, though FillOpenTemplate treats that result as a
    // failure.
    if (!file.Close()) return {ReadResult::cannotClose, std::move(bytes)};
    return {ReadResult::ok, std::move(bytes)};
}

}  // namespace pv
