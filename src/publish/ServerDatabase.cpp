/*
 * Recognises PostgreSQL connection URIs by their scheme, ignoring case, and derives two things
 * from one: a form fit to show, with any password removed from the user part and from the query,
 * and a name fit for file names. Each public function skips the scheme through SchemeLength, so
 * text without a known scheme is read from its start.
 */
#include "publish/ServerDatabase.h"

#include <cctype>

namespace pv {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t at = 0; at < prefix.size(); ++at)
        if (std::tolower(static_cast<unsigned char>(text[at])) != prefix[at]) return false;
    return true;
}

size_t SchemeLength(std::string_view uri) {
    for (std::string_view scheme : kSchemes)
        if (StartsWithIgnoringCase(uri, scheme)) return scheme.size();
    return 0;
}

// Drops "password=..." from the query part.
std::string WithoutPasswordParameter(std::string_view query) {
    std::string kept;
    while (!query.empty()) {
        // A last parameter without '&' gives npos, and substr then takes the rest of the query.
        const size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        // Case is ignored, so "PASSWORD=..." goes too; kept parameters keep their order, joined by
        // '&'.
        if (!StartsWithIgnoringCase(parameter, "password=")) kept += (kept.empty() ? "" : "&") + std::string(parameter);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return kept;
}

}  // namespace

bool IsServerDatabase(std::string_view database) { return SchemeLength(database) > 0; }

std::string ShownServerDatabase(std::string_view uri) {
    const size_t schemeEnd = SchemeLength(uri);
    std::string shown(uri.substr(0, schemeEnd));
    std::string_view rest = uri.substr(schemeEnd);
    // The authority runs to the first '/' or '?', keeping user, host and port together.
    const size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // rfind takes the last '@', so an '@' inside the password still leaves the host whole;
    // "user:pw@host" becomes "user@host".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        shown += std::string(user.substr(0, user.find(':'))) + std::string(authority.substr(at));
    } else {
        shown += authority;
    }
    const size_t queryStart = rest.find('?');
    shown += rest.substr(0, queryStart);
    if (queryStart != std::string_view::npos) {
        // For "?password=x&sslmode=require" the query shown is "sslmode=require"; a query left
        // empty loses its '?'.
        const std::string query = WithoutPasswordParameter(rest.substr(queryStart + 1));
        if (!query.empty()) shown += "?" + query;
    }
    return shown;
}

std::string ServerDatabaseName(std::string_view uri) {
    std::string_view rest = uri.substr(SchemeLength(uri));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return "archive";
    rest = rest.substr(slash + 1);
    rest = rest.substr(0, rest.find('?'));
    std::string name;
    // Each character other than letters, digits, '_' and '-' becomes '_', so a path of "news.db"
    // gives "news_db".
    for (char c : rest) name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
    return name.empty() ? "archive" : name;
}

}  // namespace pv
