// The restoral of a page before it is rewritten: the input is the page,
// then (each after a NUL byte) its work file, its backup and its default
// page; an empty part, or one the input does not reach, is a file that is
// not there.  The
// page is kept (modify_file), with backups and a minimum size of 8 bytes.
//
//  - The work file, the backup and the default page are never changed.
//  - A page that was there is either left as it was or, when it lost the
//    ordered lists of its default page, kept aside as "<page>.replaced" in
//    the backup folder and replaced by one of the three.
//  - A page restored is one of the three, byte for byte; a restoral that
//    fails leaves a missing page missing.
//  - Nothing appears outside the storage and backup folders, and no
//    unfinished copy is left behind.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/DirOptions.h"
#include "notify/DebugFiles.h"
#include "notify/DebugReports.h"
#include "notify/MailSender.h"
#include "notify/WireMessages.h"
#include "platform/Reporter.h"
#include "publish/OutputRestoral.h"
#include "publish/OutputSwap.h"
#include "publish/Publication.h"
#include "publish/StoryFileRecord.h"
#include "publish/StoryReports.h"
#include "transport/FtpFile.h"

namespace {

namespace fs = std::filesystem;

std::string Root() { return pv::fuzz::Scratch() / "root/"; }

std::optional<std::string> NextPart(std::string_view& input, bool& more) {
    if (!more) return std::nullopt;
    const size_t cut = input.find('\0');
    const std::string part(input.substr(0, cut));
    more = cut != std::string_view::npos;
    input = more ? input.substr(cut + 1) : std::string_view();
    if (part.empty()) return std::nullopt;
    return part;
}

std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string text;
        if (FILE* file = std::fopen(entry.path().c_str(), "rb")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
            std::fclose(file);
        }
        files[entry.path().lexically_normal().string()] = text;
    }
    return files;
}

void Put(const std::string& path, const std::optional<std::string>& text) {
    if (text) pv::fuzz::WriteWholeFile(path, *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = pv::fuzz::AsText(data, size);
    bool more = true;
    const std::optional<std::string> page = NextPart(input, more), work = NextPart(input, more),
                                     backup = NextPart(input, more), defaultPage = NextPart(input, more);

    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    const std::string backups = Root() + "Backups/IN3/Web/";
    for (const std::string& folder : {Root() + "Pages", Root() + "Templates", backups}) fs::create_directories(folder);
    const std::string output = Root() + "Pages/News.htm";
    Put(output, page);
    Put(output + ".tmp", work);
    Put(backups + "News.htm", backup);
    Put(Root() + "Templates/News.htm", defaultPage);
    const std::map<std::string, std::string> before = FilesUnder(Root());

    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::FileAccess files(reporter, clock);
    pv::WireMessages messages(files, reporter, Root());
    pv::DebugFiles debugFiles(clock, pv::platform::HostFiles());
    pv::DebugReports debug(debugFiles, nullptr);
    const pv::MailSender mail;
    pv::OutputSwap swap(files, reporter, clock, debug);
    pv::StoryOptions options;
    options.backupOutputFiles = true;
    pv::OutputRestoral restoral(pv::OutputRestoralContext{files, reporter, clock, debug, mail, swap, pv::Location::Parse(Root())}, options);

    pv::CDirOptions route;
    route.m_nRouteNumber = 3;
    pv::StoryFileRecord story;
    story.work.alias = "Web";
    story.work.slug = "Vote";
    story.options.modifyFile = true;
    story.options.templateFolder = pv::Location::Parse(Root() + "Templates/");
    story.fileOptions.minFileSize = 8;
    pv::CTextFileHeader header;
    pv::CDatFile descriptor;
    pv::MacroValues values;
    values.outputFilename = "News.htm";
    pv::CFTPFile openStory(files);
    pv::StorySubmission submission{route, story, header, descriptor, {}, {}, openStory};
    pv::RouteStoryState state = pv::RouteStoryState::From(route);
    pv::StoryReports reports(messages, reporter, route, "Vote");
    pv::CFTPFile outputFile(files);
    const pv::Location storage = pv::Location::Parse(Root() + "Pages/");
    pv::Publication publication{submission, state, reports, outputFile, values,
                                {storage, storage.Join("News.htm"), storage.Join("News.htm.tmp")}};
    publication.started = clock.NowSeconds();
    const bool restored = restoral.RestoreBeforeWrite(publication).ok();

    std::map<std::string, std::string> after = FilesUnder(Root());
    // The sources stay as they were.
    for (const auto& [path, text] : before)
        if (path != output) PV_FUZZ_CHECK(after.count(path) == 1 && after[path] == text);
    const auto now = after.find(output);
    const bool pageThere = page && page->size() >= 8;
    const auto isSource = [&](const std::string& text) { return text == work || text == backup || text == defaultPage; };
    if (pageThere) {
        PV_FUZZ_CHECK(now != after.end());
        if (now->second != *page) {
            // A page that lost its lists: the text is kept aside, a source takes its place.
            const auto aside = after.find(backups + "News.htm.replaced");
            PV_FUZZ_CHECK(aside != after.end() && aside->second == *page);
            PV_FUZZ_CHECK(isSource(now->second));
        }
    } else if (now != after.end() && (!page || now->second != *page)) {
        PV_FUZZ_CHECK(isSource(now->second));
    }
    if (!pageThere && !restored) PV_FUZZ_CHECK(page ? now != after.end() && now->second == *page : now == after.end());
    // Nothing else appeared: no half copy, nothing outside the two folders.
    for (const auto& [path, text] : after) {
        if (before.count(path) || path == output) continue;
        const bool keptAside = path == backups + "News.htm.replaced";
        const bool debugReport = path.starts_with(Root() + "Debug") || path.starts_with(Root() + "Pressvane");
        if (!keptAside && !debugReport) {
            std::fprintf(stderr, "unexpected file %s\n", path.c_str());
            std::abort();
        }
    }
    return 0;
}
