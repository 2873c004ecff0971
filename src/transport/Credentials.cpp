/*
 * Pulls the "|ID|PASSWORD|" part out of a path and puts paths back together around it.
 * SplitCredentials does the parsing. TakeCredentials turns a parse failure into a status. The
 * display helpers show a path without its password. FolderKeepingCredentials adds the parsed
 * credentials back after the folder.
 */
#include "transport/Credentials.h"

namespace pv {

namespace {

// TakeCredentials without words for a malformed part: false, and the path
// left as it was.
bool SplitCredentials(std::string& path, std::string& user, std::string& password) {
    user.clear();
    password.clear();
    const size_t first = path.find('|');
    if (first == std::string::npos) return true;
    const size_t second = path.find('|', first + 1);
    // The third "|" is searched for only when a second one exists; otherwise npos is carried
    // through, so a missing second "|" also fails here.
    const size_t third = second == std::string::npos ? second : path.find('|', second + 1);
    if (third == std::string::npos) return false;
    user = path.substr(first + 1, second - first - 1);
    password = path.substr(second + 1, third - second - 1);
    std::string before = path.substr(0, first);
    std::string after = path.substr(third + 1);
    for (char& c : before)
        if (c == '\\') c = '/';
    for (char& c : after)
        if (c == '\\') c = '/';
    if (!before.empty() && !after.empty() && before.back() == '/' && after.front() == '/') after.erase(0, 1);
    path = before + after;
    return true;
}

}  // namespace

Status TakeCredentials(std::string& path, std::string& user, std::string& password) {
    if (SplitCredentials(path, user, password)) return Status::OK();
    return Status::InvalidArgument("Improperly formatted path: " + WithoutCredentials(path) +
                                   " Should be PATH|ID|PASSWORD|.");
}

// A malformed credential part ("PATH|ID|PASSWORD" without its last "|") is
// cut off at its first "|": where the password ends cannot be told, so
// nothing after it is shown.
std::string WithoutCredentials(const std::string& path) {
    std::string copy = path;
    std::string user, password;
    if (SplitCredentials(copy, user, password)) return copy;
    return path.substr(0, path.find('|'));
}

std::string FileForDisplay(const std::string& folder, const std::string& name) {
    std::string shown = WithoutCredentials(folder);
    if (!shown.empty() && shown.back() != '/' && shown.back() != '\\' && folder.find('|') != std::string::npos)
        shown += '/';
    return shown + name;
}

std::string FolderKeepingCredentials(const std::string& path, bool bareNameIsFolder) {
    std::string plain = path, user, password;
    const bool hasCredentials = path.find('|') != std::string::npos && SplitCredentials(plain, user, password);
    // With no credentials, or malformed ones, the path is cut at its first "|" before the folder
    // is taken.
    if (!hasCredentials) plain = path.substr(0, path.find('|'));
    const size_t cut = plain.find_last_of("\\/");
    std::string folder = cut != std::string::npos ? plain.substr(0, cut + 1) : bareNameIsFolder ? plain : std::string();
    // Credentials go back on only when the user is non-empty, so "||p|" loses its password part.
    if (hasCredentials && !user.empty()) folder += "|" + user + "|" + password + "|";
    return folder;
}

std::string FolderForDisplay(const std::string& folder) {
    std::string shown = WithoutCredentials(folder);
    // At most one trailing separator is dropped.
    if (!shown.empty() && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    return shown;
}

}  // namespace pv
