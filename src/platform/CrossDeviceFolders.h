#pragma once
// Pairs of folders between which a rename, or the kernel's copy, was found
// not to work (EXDEV: two file systems; or a file system that cannot copy in
// the kernel).  Each is tried once per pair while the host environment that
// keeps the record lives (HostEnvironment::CrossDevice): after that the
// caller goes straight to what works, instead of paying a failing call for
// every file it relays between them.  Only a faster way is skipped, never a
// result changed: a rename left out becomes a copy, a kernel copy left out
// becomes a read/write loop.
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace pv::platform {

class CrossDeviceFolders {
public:
    enum class Way { rename, kernelCopy };

    // Whether the way is known not to work from the folder of hostFrom to
    // that of hostTo.
    bool KnownToFail(Way way, const std::string& hostFrom, const std::string& hostTo);
    void NoteFailed(Way way, const std::string& hostFrom, const std::string& hostTo);

private:
    using Key = std::pair<int, std::pair<std::string, std::string>>;
    static Key KeyOf(Way way, const std::string& hostFrom, const std::string& hostTo);

    static constexpr size_t kMaxPairs = 256;  // a bound: routes are few
    std::mutex m_mutex;
    std::set<Key> m_failed;
};

}  // namespace pv::platform
