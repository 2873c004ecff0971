#pragma once
// The archive schema of the repository (ArchiveSchema.sql), built into the
// program, and the same schema in the words of a PostgreSQL server.
#include <string>
#include <string_view>

namespace pv {

std::string_view ArchiveSchemaText();
// The schema for a PostgreSQL database: the same tables, columns and
// indexes; "ID" numbered by the server, whole numbers 64 bits wide, and
// dates and times kept as the ISO 8601 text an SQLite archive holds, so
// that an archive copied either way keeps every value as it was.
std::string PostgresArchiveSchema();

}  // namespace pv
