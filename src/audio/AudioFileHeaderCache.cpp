/*
 * Keeps owned headers in one vector and looks them up by path, newest first, without regard to
 * ASCII case. GetHeader reads and appends a file it does not hold, hands back a held header
 * unchanged while it is fresh, and re-reads a stale one in place, dropping it if that read fails.
 * Age is measured on a private millisecond counter, advanced from the steady clock only by
 * GetHeader and starting at 1, so a read stamp of 0 always counts as stale.
 */
#include "audio/AudioFileHeaderCache.h"

#include <algorithm>

#include "platform/Wildcard.h"

namespace pv {

CAudioFileHeaderCache::CAudioFileHeaderCache(platform::Clock& clock, platform::HostFiles files, Reporter* reporter)
    : m_clock(clock), m_files(files), m_pReporter(reporter), m_lastReading(clock.Steady()) {}

int64_t CAudioFileHeaderCache::AdvanceClock() {
    const auto now = m_clock.Steady();
    // The counter grows by the steady time elapsed since the last reading; a steady clock never
    // goes back, so the counter never returns to 0.
    m_nNowMs += std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastReading).count();
    m_lastReading = now;
    return m_nNowMs;
}

CAudioFileHeader* CAudioFileHeaderCache::Find(const std::string& path) {
    // Searching from the back finds the most recently appended header first when two paths match.
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) {
        if (platform::EqualsIgnoringCase((*it)->FilePath(), path)) return it->get();
    }
    return nullptr;
}

void CAudioFileHeaderCache::Remove(const CAudioFileHeader* header) {
    m_headers.erase(std::remove_if(m_headers.begin(), m_headers.end(),
                                   [header](const auto& held) { return held.get() == header; }),
                    m_headers.end());
}

CAudioFileHeader* CAudioFileHeaderCache::GetHeader(const std::string& path, int64_t maxAgeMs) {
    const int64_t now = AdvanceClock();
    CAudioFileHeader* header = Find(path);
    if (!header) {
        auto fresh = std::make_unique<CAudioFileHeader>(m_pReporter);
        // A file that fails to read is not cached, so the next call tries it again.
        if (!fresh->ReadHeader(m_files, path)) return nullptr;
        fresh->m_nReadTimeMs = now;
        fresh->m_nLastUseMs = now;
        m_headers.push_back(std::move(fresh));
        return m_headers.back().get();
    }
    // Example with maxAgeMs 5000 and a read at 1000: a call at 6000 reuses the header (5000 <=
    // 5000), and a call at 6001 reads it again.
    if (header->m_nReadTimeMs != 0 && now - header->m_nReadTimeMs <= maxAgeMs) {
        header->m_nLastUseMs = now;
        return header;
    }
    // The re-read goes into the same object, so a pointer returned earlier stays valid; on failure
    // Remove destroys the object and every pointer to it is left dangling.
    if (!header->ReadHeader(m_files, header->FilePath())) {
        Remove(header);
        return nullptr;
    }
    header->m_nReadTimeMs = now;
    header->m_nLastUseMs = now;
    return header;
}

}  // namespace pv
