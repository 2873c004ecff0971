#pragma once
// Moves an archive from one database to another: from an SQLite file into
// a database on a PostgreSQL server (named by its connection URI) or back.
// Every row of the tables "Path", "Text" and "Audio" is copied as it is,
// "ID" and "TextID" included, in one transaction of the target: the target
// is an SQLite file that does not exist yet (made from the schema), or a
// server database without rows in those tables (given them when it has
// none).  Values go across as the text the source holds (UTF-8), NULL as
// NULL.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Status.h"

namespace pv {

struct ArchiveCopyCount {
    int64_t path = 0;
    int64_t text = 0;
    int64_t audio = 0;
};

// progress is told each table as it starts and every thousand rows.
Status CopyArchive(const std::string& source, const std::string& target, ArchiveCopyCount& count,
                   const std::function<void(const std::string& table, int64_t rows)>& progress);

}  // namespace pv
