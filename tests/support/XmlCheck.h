#pragma once
// Whether texts and files are well-formed XML as a feed reader takes them,
// checked by libxml2's own tool (`xmllint --noout`, Debian package
// libxml2-utils), one run for all, started with an argument vector.  No
// document type is declared, as in a feed: an entity that XML does not
// define ("&nbsp;", "&eacute;") is an error.
#include <optional>
#include <string>
#include <vector>

namespace pv::test {

// For each text, put inside an element of a Windows-1252 document: empty
// when it parsed, else xmllint's complaint; nothing when xmllint could not
// be run at all.
std::optional<std::vector<std::string>> XmlParseErrors(const std::vector<std::string>& texts);

// For each file as it stands: the same verdicts.
std::optional<std::vector<std::string>> XmlFileErrors(const std::vector<std::string>& paths);

}  // namespace pv::test
