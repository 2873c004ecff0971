// The archive's own tool:
//   pressvane-archive copy SOURCE TARGET
// copies an archive from an SQLite file into a database on a PostgreSQL
// server (a connection URI, "postgresql://user@host/newsarchive") or back,
// keeping every row's text ID.  The password of a server comes from the
// URI, from PGPASSWORD or from ~/.pgpass; it is never shown.
#include <cstdio>
#include <string>

#include "ArchiveCopy.h"
#include "publish/ServerDatabase.h"

namespace {

std::string Shown(const std::string& name) { return pv::IsServerDatabase(name) ? pv::ShownServerDatabase(name) : name; }

int Usage() {
    std::fprintf(stderr, "usage: pressvane-archive copy SOURCE TARGET\n"
                         "  SOURCE, TARGET: an archive database file (.mdb, SQLite) or a connection URI\n"
                         "  (postgresql://user@host/database); the target is a new file or an empty database.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "copy") return Usage();
    const std::string source = argv[2], target = argv[3];
    std::printf("Copying %s to %s\n", Shown(source).c_str(), Shown(target).c_str());
    pv::ArchiveCopyCount count;
    const pv::Status copied = pv::CopyArchive(source, target, count, [](const std::string& table, int64_t rows) {
        std::printf("  table %s: %lld rows\n", table.c_str(), static_cast<long long>(rows));
        std::fflush(stdout);
    });
    if (!copied.ok()) {
        std::fprintf(stderr, "pressvane-archive: %s %s\nNothing was copied.\n", copied.message().c_str(),
                     copied.detail().c_str());
        return 1;
    }
    std::printf("Copied %lld Path rows, %lld Text rows and %lld Audio rows.\n", static_cast<long long>(count.path),
                static_cast<long long>(count.text), static_cast<long long>(count.audio));
    return 0;
}
