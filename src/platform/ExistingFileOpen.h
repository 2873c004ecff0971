#pragma once
// Opening a file that is expected to exist and hold bytes: one that arrived
// in an input folder, or that the service reads.  Such an open never waits
// (a named pipe would wait for a writer for ever).  A file that arrived in an
// input folder is opened with O_NOFOLLOW: a link dropped into an input folder
// would otherwise hand out a file from anywhere the service can read.  Files
// the operator put in place (settings, templates, the master database) may
// be links, as installed files often are.
#include <string>

namespace pv::platform {

// Opens hostPath with flags (without O_CREAT; with O_NOFOLLOW where a link
// must be refused) plus O_CLOEXEC, without blocking, and refuses what is
// neither a regular file nor a folder (whose reads fail, for the caller to
// see): the descriptor, in blocking mode again, or -1 with errno (ELOOP for
// a refused symbolic link, ENODEV for a named pipe, socket or device).
int OpenExistingFile(const std::string& hostPath, int flags);

// What a failed OpenExistingFile, or any open, tells: "it is a symbolic
// link", or the system's text for errno.
std::string OpenErrorText(int error);

}  // namespace pv::platform
