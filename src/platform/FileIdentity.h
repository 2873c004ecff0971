#pragma once
// Which file a path names (its device and inode, to tell a file replaced
// under the same name) and whether it lies on a network file system, where
// a file shared by several machines cannot use memory-mapped coordination
// (an SQLite WAL journal, for one).
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace pv::platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (followed through links).
Existence IdentifyFile(const HostFiles& files, const std::string& path, FileIdentity& identity);

// True for NFS, SMB/CIFS, AFS, Ceph, FUSE mounts (sshfs, ...), 9p and the
// like: anything whose files other machines may open at the same time;
// also when the file system cannot be told.
bool IsOnNetworkFileSystem(const HostFiles& files, const std::string& path);

}  // namespace pv::platform
