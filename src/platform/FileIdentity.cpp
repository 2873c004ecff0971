#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "platform/FileMode.h"
#include "platform/HostPath.h"

namespace pv::platform {

namespace {

// statfs's f_type of the file systems another machine may share a file on.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x517B,      // SMB
    0x5346414F,  // AFS (OpenAFS)
    0x6B414653,  // AFS (kAFS)
    0x00C36400,  // Ceph
    0x65735546,  // FUSE (sshfs, glusterfs, ...)
    0x01021997,  // 9p (v9fs)
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
    0x73757245,  // Coda
    0x564C,      // NCP
    0x7461636F,  // OCFS2
    0x01161970,  // GFS2
};

}  // namespace

Existence IdentifyFile(const HostFiles& files, const std::string& path, FileIdentity& identity) {
    struct stat st {};
    const Existence state = StatOf(files, path, st);
    if (state != Existence::present) return state;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return Existence::present;
}

bool IsOnNetworkFileSystem(const HostFiles& files, const std::string& path) {
    struct statfs fs {};
    int rc = -1;
    if (!OnExistingHostPath(files.Environment(), path, [&](const std::string& host) {
            rc = ::statfs(host.c_str(), &fs);
            return rc == 0 || (errno != ENOENT && errno != ENOTDIR);
        }).ok() ||
        rc != 0)
        return true;
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
    for (const unsigned long network : kNetworkFileSystems)
        if (type == network) return true;
    return false;
}

}  // namespace pv::platform
