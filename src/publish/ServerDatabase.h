#pragma once
// Archive databases on a database server, named by the alias's database=
// option as a connection URI ("postgresql://user@host/newsarchive" or
// "postgres://..."); anything else names an SQLite file.  A URI may hold a
// password: it is never shown, only the URI without it.
#include <string>
#include <string_view>

namespace pv {

bool IsServerDatabase(std::string_view database);
// The URI without its password (in the user part or as a "password"
// parameter), as status lines and pages show it.
std::string ShownServerDatabase(std::string_view uri);
// The database's name on its server (the URI's path), for the names of
// files kept beside the storage tree; "archive" when the URI names none.
std::string ServerDatabaseName(std::string_view uri);

}  // namespace pv
