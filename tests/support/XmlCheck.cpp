#include "support/XmlCheck.h"

#include <chrono>
#include <sstream>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv::test {

namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

// xmllint names the file at the start of each complaint ("path:line: ...");
// lines without a name (the source line, the caret, an encoding error) go
// with the complaint before or after them.
std::optional<std::vector<std::string>> XmlFileErrors(const std::vector<std::string>& paths) {
    if (paths.empty()) return std::vector<std::string>();
    TempDir dir;
    std::vector<std::string> argv = {kXmllint, "--noout", "--nonet"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    const std::string output = dir / "complaints.txt";
    ChildProcess xmllint(argv, output);
    if (!xmllint.Started()) return std::nullopt;
    const int exitCode = xmllint.Wait(std::chrono::minutes(2));
    // 0: every file parsed; 1 to 9: some did not (xmllint's own codes); else
    // it did not run (127: not installed).
    if (exitCode < 0 || exitCode > 9) return std::nullopt;
    std::vector<std::string> errors(paths.size());
    if (exitCode == 0) return errors;  // warnings, if any, are no errors
    std::string pending;
    std::istringstream lines(ReadWholeFile(output));
    size_t current = paths.size();
    for (std::string line; std::getline(lines, line);) {
        size_t named = paths.size();
        for (size_t i = 0; i < paths.size(); ++i)
            if (StartsWith(line, paths[i] + ":")) named = i;
        if (named == paths.size()) {
            (current < paths.size() ? errors[current] : pending) += line + "\n";
            continue;
        }
        current = named;
        errors[current] += pending + line.substr(paths[current].size() + 1) + "\n";
        pending.clear();
    }
    for (const std::string& error : errors)
        if (!error.empty()) return errors;
    return std::nullopt;  // it failed, but named no file
}

std::optional<std::vector<std::string>> XmlParseErrors(const std::vector<std::string>& texts) {
    TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(dir / ("text" + std::to_string(i) + ".xml"));
        WriteWholeFile(paths.back(), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<description>" + texts[i] +
                                         "</description>\n");
    }
    return XmlFileErrors(paths);
}

}  // namespace pv::test
