/*
 * Parses the operator's text into a Location and derives new Locations from it. ParseText keeps
 * the written text and strips credentials into user and password, leaving the display form.
 * Classify then turns the display into the access path, picks the kind, splits FTP URLs and
 * records any problem. Derivations that change the path go through AtPath, which rebuilds the
 * written form from display plus credentials and reclassifies. A problem of the source location is
 * copied onto the result afterwards, since AtPath starts with none.
 */
#include "transport/Location.h"

#include "platform/HostPath.h"
#include "transport/Credentials.h"
#include "transport/FileNames.h"
#include "transport/FtpPath.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only bytes below 0x20 count; 0x7F and bytes above 0x7F pass.
bool HasControlByte(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

// Whether some component of the path is "..".
bool ClimbsOut(std::string_view path) {
    // The loop runs while start <= size, so the last component is checked too, even the empty one
    // after a trailing separator. "a\..\b" climbs at its second component, while "a..b" and "..."
    // do not.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string CredentialPart(const std::string& user, const std::string& password) {
    // No user means no credential part at all, even when a password is set. User "u" with password
    // "p" gives "|u|p|".
    return user.empty() ? std::string() : "|" + user + "|" + password + "|";
}

}  // namespace

Location Location::Parse(std::string_view text) { return ParseText(text, true); }

Location Location::ParseWithoutPathChecks(std::string_view text) { return ParseText(text, false); }

Location Location::ParseText(std::string_view text, bool checkPath) {
    Location location;
    location.m_checkPath = checkPath;
    location.m_written = std::string(text);
    location.m_display = location.m_written;
    // TakeCredentials cuts the credential part out of m_display in place. On failure every
    // credential value is dropped and the failing status becomes the problem, which Classify keeps
    // in place of its own checks.
    if (Status taken = TakeCredentials(location.m_display, location.m_user, location.m_password); !taken.ok()) {
        const std::string& written = location.m_written;
        // With no "|" at all, find gives npos and substr keeps the whole text.
        location.m_display = written.substr(0, written.find('|'));
        // A folder stays one ("ftp://h/out|user|pass/" is the folder ftp://h/out/),
        // so that what is said of it names the folder, not its parent.
        if (!location.m_display.empty() && IsSeparator(written.back()) && !IsSeparator(location.m_display.back()))
            location.m_display += written.back();
        location.m_user.clear();
        location.m_password.clear();
        location.m_problem = std::move(taken);
    }
    location.Classify();
    return location;
}

Location Location::AtPath(std::string display) const {
    Location location;
    location.m_checkPath = m_checkPath;
    location.m_display = std::move(display);
    location.m_user = m_user;
    location.m_password = m_password;
    // The problem is still ok at this point, so WithCredentials inserts the credentials instead of
    // echoing the empty m_written.
    location.m_written = location.WithCredentials();
    location.Classify();
    return location;
}

void Location::Classify() {
    // Path and kind come only from the display form, so credentials never reach them.
    m_path = NormalisePath(m_display);
    if (IsFtpUrl(m_path)) {
        m_kind = LocationKind::ftp;
        FtpUrl url;
        // A URL that SplitFtpUrl rejects is still of kind ftp, but its server fields stay as they
        // were (the defaults, on a fresh Location).
        if (SplitFtpUrl(m_path, url)) {
            m_server = url.server;
            m_port = url.port;
            m_object = url.object;
            m_tls = url.tls;
        }
    } else if (m_path.size() >= 2 && IsAsciiLetter(m_path[0]) && m_path[1] == ':') {
        m_kind = LocationKind::drive;
    } else if (m_path.size() >= 2 && IsSeparator(m_path[0]) && IsSeparator(m_path[1])) {
        m_kind = LocationKind::share;
    } else if (!m_path.empty() && IsSeparator(m_path[0])) {
        m_kind = LocationKind::hostAbsolute;
    } else {
        m_kind = LocationKind::relative;
    }
    // A URL of a kind the service does not speak is never taken for a folder
    // named after its scheme.
    if (const std::string scheme = UnknownScheme(m_path); !scheme.empty() && m_problem.ok())
        m_problem = Status::InvalidArgument("the scheme \"" + scheme + "://\" of " + m_display +
                                            " is not one the service speaks (ftp:// and ftps:// are)");
    // The path checks run only when they are enabled and nothing earlier failed, so a credential
    // or scheme problem is never replaced. Control bytes are sought in the written text,
    // credentials included, but for FTP only the object part is checked for "..".
    if (!m_problem.ok() || !m_checkPath) return;
    if (HasControlByte(m_written))
        m_problem = Status::InvalidArgument("path contains a control character");
    else if (ClimbsOut(m_kind == LocationKind::ftp ? m_object : m_path))
        m_problem = Status::InvalidArgument("path climbs out of its folder with \"..\"");
}

bool Location::IsFolder() const { return !m_display.empty() && IsSeparator(m_display.back()); }

Location Location::Join(std::string_view name) const {
    std::string folder = m_display;
    AppendPathSeparator(folder);
    Location joined = AtPath(folder + std::string(name));
    // The folder's own problem wins. Otherwise CheckSafeFileName's status replaces whatever
    // Classify found for the joined path.
    if (!m_problem.ok())
        joined.m_problem = m_problem;
    else
        joined.m_problem = platform::CheckSafeFileName(std::string(name));
    return joined;
}

Location Location::Folder() const {
    const size_t cut = m_display.find_last_of("\\/");
    Location folder = AtPath(cut == std::string::npos ? m_display : m_display.substr(0, cut + 1));
    if (!m_problem.ok()) folder.m_problem = m_problem;
    return folder;
}

Location Location::WithUser(std::string user, std::string password) const {
    Location with = *this;
    with.m_user = std::move(user);
    with.m_password = std::move(password);
    // With a problem, the written text is left as it was, since WithCredentials would only echo it
    // back.
    if (with.m_problem.ok()) with.m_written = with.WithCredentials();
    return with;
}

Location Location::AsFolder() const {
    // An empty location or one that is already a folder comes back unchanged, with no separator
    // doubled.
    if (IsFolder() || Empty()) return *this;
    Location folder = AtPath(m_display + (IsFtp() ? "/" : "\\"));
    if (!m_problem.ok()) folder.m_problem = m_problem;
    return folder;
}

Location Location::AsFolder(char separator) const {
    if (IsFolder() || Empty()) return *this;
    // A location with a problem is parsed again from its written text plus the separator, so its
    // problem is found afresh from the whole text.
    if (!m_problem.ok()) return ParseText(m_written + separator, m_checkPath);
    Location folder = *this;
    // The separator goes at the very end of the written text, after any credential part.
    folder.m_written += separator;
    // Credentials in the text put every "\" of the path as "/".
    folder.m_display += m_written.find('|') != std::string::npos ? '/' : separator;
    folder.Classify();
    return folder;
}

Location Location::Under(const Location& folder) const {
    // Drive, share, host-absolute and FTP locations are already complete and are returned as they
    // are.
    if (Empty() || m_kind != LocationKind::relative || folder.Empty()) return *this;
    const std::string joinedText = JoinPath(folder.m_written, m_written);
    // Parse applies the path checks here whatever either location's check setting was.
    if (!m_problem.ok() || !folder.m_problem.ok()) return Parse(joinedText);
    const bool folderCredentials = folder.HasCredentials();
    Location joined;
    joined.m_display = JoinPath(folder.m_display, m_display);
    // Credentials in the text put every "\" of the path as "/".
    if (joinedText.find('|') != std::string::npos)
        for (char& c : joined.m_display)
            if (c == '\\') c = '/';
    // With credentials on both sides, the folder's win.
    joined.m_user = folderCredentials ? folder.m_user : m_user;
    joined.m_password = folderCredentials ? folder.m_password : m_password;
    // Both with credentials: the folder's stand, and this one's are dropped
    // from the text rather than left in the path.
    joined.m_written = folderCredentials && HasCredentials() ? joined.WithCredentials() : joinedText;
    // Classify runs on the joined display, so the kind of the result follows the folder's text.
    joined.Classify();
    return joined;
}

// The relative text is parsed with path checks, so a ".." in it gives the result a problem.
Location Location::Below(std::string_view relative) const { return Parse(relative).Under(*this); }

std::string Location::Name() const {
    const size_t cut = m_display.find_last_of("\\/");
    // Separators of both kinds count, so "a/b\c.txt" gives "c.txt".
    return cut == std::string::npos ? m_display : m_display.substr(cut + 1);
}

// A location with a problem gives the text as written, so that the file
// operation refuses it with its own words.
std::string Location::WithCredentials() const {
    if (!m_problem.ok()) return m_written;
    const size_t nameStart = m_display.find_last_of("\\/") + 1;  // 0 without a separator
    // Display "C:\In\a.txt" with no user comes back unchanged.
    return m_display.substr(0, nameStart) + CredentialPart(m_user, m_password) + m_display.substr(nameStart);
}

Location Location::Subfolder(std::string_view name) const {
    Location folder = Join(name);
    // A Join problem returns that location as it is, with no separator added.
    if (!folder.m_problem.ok()) return folder;
    // The separator follows this folder's last character, not the joined name's. The result is
    // rebuilt by AtPath and classified afresh.
    Location made = AtPath(folder.m_display + (!m_display.empty() && m_display.back() == '\\' ? "\\" : "/"));
    return made;
}

}  // namespace pv
