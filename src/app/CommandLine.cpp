/*
 * Turns the command-line arguments into StartupOptions. ParseCommandLine starts from the current
 * folder with a separator appended, then reads at most the first nine arguments in order: "/PEXE"
 * takes the program's folder, "/PATH=" takes the typed folder, and any other argument is matched
 * against the flag table, with unmatched ones kept in unknownArguments. Both folder arguments
 * overwrite workingFolder, so the last one among the nine wins. Arguments past the ninth are kept
 * apart, and IgnoredArgumentsLine joins both lists into one status line.
 */
#include "app/CommandLine.h"

#include <algorithm>

#include "platform/Wildcard.h"
#include "transport/FileNames.h"

namespace pv {

namespace {

constexpr size_t kArgumentsLooked = 9;
constexpr char kPathOption[] = "/PATH=";

bool SameText(const std::string& a, const char* b) { return platform::EqualsIgnoringCase(a, b); }

bool StartsWithText(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    // The size test comes first so substr never reaches past the end; case is ignored, so
    // "/path=news" counts as the option too.
    return text.size() >= n && SameText(text.substr(0, n), prefix);
}

// "/PEXE": the program path up to and including its last backslash (or
// slash, where the program path is a host path).
std::string ProgramFolder(const std::string& programPath) {
    const size_t cut = programPath.find_last_of("\\/");
    // For example "C:\Tools\pv.exe" gives "C:\Tools\", while a bare "pv" gives an empty folder.
    return cut == std::string::npos ? std::string() : programPath.substr(0, cut + 1);
}

// "/PATH=": the text after the option, with a separator appended unless it
// already ends with one.
std::string FolderOption(const std::string& argument) {
    // sizeof counts the terminating NUL, hence the minus one: six characters are cut.
    // "/PATH=/srv/news" gains "/", "/PATH=D:\news" gains "\", and "/PATH=" alone becomes "\".
    std::string folder = argument.substr(sizeof kPathOption - 1);
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos ? '/' : '\\';
    return folder;
}

// False when the argument matches no flag.
bool ApplyFlag(const std::string& argument, StartupOptions& options) {
    const struct {
        const char* word;
        const char* alias;
        bool StartupOptions::*flag;
    } flags[] = {
        {"EasyExit", nullptr, &StartupOptions::easyExit},
        {"Once", "/X", &StartupOptions::once},
        {"Twice", "/2", &StartupOptions::twice},
        {"Execute", nullptr, &StartupOptions::execute},
        {"DontMakeDirs", nullptr, &StartupOptions::dontMakeDirs},
        {"DeleteOneInUse", "/D", &StartupOptions::deleteOneInUse},
        {"AllowMultipleInstances", "/M", &StartupOptions::allowMultipleInstances},
        {"NoDelay", nullptr, &StartupOptions::noDelay},
    };
    bool matched = false;
    for (const auto& f : flags) {
        // The loop does not stop at the first hit, so every entry whose word or alias matches is
        // set; a null alias is never compared.
        if (SameText(argument, f.word) || (f.alias && SameText(argument, f.alias))) {
            options.*f.flag = true;
            matched = true;
        }
    }
    return matched;
}

std::string Quoted(const std::vector<std::string>& arguments) {
    std::string list;
    // For example {"a", "b"} gives "a", "b" with each name in double quotes and a comma between
    // them.
    for (const std::string& argument : arguments) list += (list.empty() ? "\"" : ", \"") + argument + "\"";
    return list;
}

}  // namespace

std::string IgnoredArgumentsLine(const StartupOptions& options) {
    std::string reasons;
    if (!options.unknownArguments.empty())
        reasons = Quoted(options.unknownArguments) + " (no such option; --help lists them)";
    if (!options.argumentsPastNinth.empty())
        reasons += (reasons.empty() ? "" : " and ") + Quoted(options.argumentsPastNinth) +
                   " (only the first nine arguments are read)";
    return reasons.empty() ? std::string() : "Ignoring the argument(s) " + reasons + ".";
}

StartupOptions ParseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder,
                                const std::string& programPath) {
    StartupOptions options;
    options.workingFolder = currentFolder;
    AppendPathSeparator(options.workingFolder);
    // Taking the minimum lets a command line with fewer than nine arguments be read without going
    // past its end.
    const size_t count = std::min(arguments.size(), kArgumentsLooked);
    for (size_t i = 0; i < count; ++i) {
        const std::string& argument = arguments[i];
        if (SameText(argument, "/PEXE")) {
            options.workingFolder = ProgramFolder(programPath);
            options.workingFolderTyped = false;
        } else if (StartsWithText(argument, kPathOption)) {
            options.workingFolder = FolderOption(argument);
            options.workingFolderTyped = true;
        } else if (!ApplyFlag(argument, options)) {
            options.unknownArguments.push_back(argument);
        }
    }
    // count never exceeds the size, so the list is empty when nine or fewer arguments were given.
    options.argumentsPastNinth.assign(arguments.begin() + static_cast<std::ptrdiff_t>(count), arguments.end());
    return options;
}

}  // namespace pv
