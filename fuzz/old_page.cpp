// The old page read before a rewrite: the input is a page as it stands in
// the storage folder (staff may have edited it by hand), with its ordered
// lists and replaced regions.  It is rewritten as the service does (it is
// its own template): Add Unique of a story, then Delete of it; the files the
// dropped entries and regions link to are then removed as once the new page
// is in place.  The storage folder holds files of the names a page links,
// and so do the folder above it and a folder beside it.
//
//  - Every name a dropped entry or region gives stays in the storage folder.
//  - Nothing outside the storage folder is removed, the page's templates
//    stay, and no file the new page still names is removed.
// Pages whose markers name templates by path or on a server are skipped
// (the templates are read from the storage folder alone).
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/DirOptions.h"
#include "config/StoryCommand.h"
#include "notify/WireMessages.h"
#include "platform/Clock.h"
#include "platform/Reporter.h"
#include "publish/DeferredPurges.h"
#include "publish/LinkTemplates.h"
#include "publish/LinkedFilePurge.h"
#include "publish/LinkedFiles.h"
#include "publish/MacroExpander.h"
#include "publish/OrderedList.h"
#include "publish/Publication.h"
#include "publish/StoryFileRecord.h"
#include "publish/StoryReferences.h"
#include "publish/StoryReports.h"
#include "publish/StoryTextBlocks.h"
#include "publish/TemplateCache.h"
#include "publish/TemplateEngine.h"
#include "publish/TemplateMarker.h"
#include "transport/FtpFile.h"

namespace {

namespace fs = std::filesystem;
using pv::platform::File;

std::string Site() { return pv::fuzz::Scratch() / "site/"; }

struct Service {
    pv::NullReporter reporter;
    pv::fuzz::StillClock clock;
    pv::FileAccess access{reporter, clock};
    pv::WireMessages messages{access, reporter, pv::fuzz::Scratch().Folder()};
    pv::CDirOptions route;
    pv::StoryOptions options;
    pv::TemplateCache cache{access};
    pv::LinkWriter links{access, pv::fuzz::Scratch().FolderLocation(), cache};
    pv::StoryTextBlocks storyText{access, pv::fuzz::Scratch().FolderLocation(), options, links};
    pv::DeferredPurges linkedFiles;
    pv::OrderedList lists{clock};
    pv::TemplateEngine engine{access, pv::fuzz::Scratch().FolderLocation(), cache, pv::TemplateBlocks{storyText, lists}};
    pv::LinkedFiles purges{access, options};
};

Service& TheService() {
    static Service service;
    return service;
}

const char* const kTemplates[] = {"TextTemplate.htm", "TextLinkTemplate.htm", "Entry.htm", "Region.htm"};
const char* const kLinkedNames[] = {"a.wav", "b.mp3", "old.txt", "page2.htm", "photo one.jpg", "Page.htm"};

// A marker that names templates by a path or on a server.
bool NamesOutsideTemplates(std::string_view page) {
    for (const std::string_view line : pv::fuzz::Lines(page))
        for (size_t at = line.find(pv::kMarkerOpener); at != std::string_view::npos;
             at = line.find(pv::kMarkerOpener, at + 1)) {
            const std::string_view name = line.substr(at + pv::kMarkerOpener.size());
            if ((pv::NameStartsWith(name, "Begin Replace") || pv::NameStartsWith(name, "Begin Ordered List")) &&
                name.find_first_of("/\\:") != std::string_view::npos)
                return true;
        }
    return false;
}

// The storage folder, with a page linking further, and the same names in
// the folder above it and in one beside it.
void MakeTree(std::string_view page) {
    std::error_code ignored;
    fs::remove_all(pv::fuzz::Scratch() / "site", ignored);
    fs::remove_all(pv::fuzz::Scratch() / "beside", ignored);
    for (const std::string& folder : {Site(), Site() + "sub/", pv::fuzz::Scratch() / "beside/", pv::fuzz::Scratch().Folder()}) {
        fs::create_directories(folder);
        for (const char* name : kLinkedNames)
            pv::fuzz::WriteWholeFile(folder + name, "[a.wav]\r\n[../b.mp3]\r\n[sub/old.txt]\r\n[../beside/a.wav]\r\n");
    }
    pv::fuzz::WriteWholeFile(Site() + "TextTemplate.htm", "<p><!--Quillmark Slug --></p>\r\n");
    pv::fuzz::WriteWholeFile(Site() + "TextLinkTemplate.htm", "<a href=\"<!--Quillmark Filename -->\">[x]</a>\r\n");
    pv::fuzz::WriteWholeFile(Site() + "Entry.htm", "<li><!--Quillmark Slug --></li>\r\n");
    pv::fuzz::WriteWholeFile(Site() + "Region.htm", "<b><!--Quillmark Slug --></b>\r\n");
    pv::fuzz::WriteWholeFile(Site() + "story.txt", "TQ32_SCRIPT1\r\nFILESLUG:Council vote\r\nText.\r\n");
    pv::fuzz::WriteWholeFile(Site() + "Page.htm", page);
}

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().lexically_normal().string());
    return files;
}

// Rewrites Page.htm for the story as the publisher does, then removes what
// the dropped content linked to.
void Publish(int command) {
    Service& service = TheService();
    const std::string slug = "Council vote";
    pv::StoryFileRecord record;
    record.options.templateFolder = pv::Location::Parse(Site());
    record.work.command = command;
    record.work.storagePath = pv::Location::Parse(Site());
    pv::CTextFileHeader header;
    header.m_strSlug = slug;
    header.m_strDate = "12/08/2025";
    pv::CDatFile descriptor;
    descriptor.m_strUser[0] = slug;
    pv::MacroValues values;
    values.header = &header;
    values.descriptor = &descriptor;
    values.slug = slug;
    values.outputFilename = "Page.htm";
    pv::CFTPFile storyText(service.access);
    PV_FUZZ_CHECK(storyText.Open(Site() + "story.txt", File::modeRead | File::shareDenyNone));
    pv::StringPageOutput output;
    pv::StoryReports reports(service.messages, service.reporter, service.route, slug);
    pv::StoryReferences references(service.access, {}, service.route, record, reports, nullptr);
    values.audio = &references.AttachmentHeader();
    const pv::MacroExpander macros(values, service.clock);
    pv::TemplateFill fill{service.route, record, macros, storyText, output, reports, references, &service.linkedFiles};
    const bool filled = service.engine.FillTemplate(fill, "Page.htm", "TextLinkTemplate.htm").ok();
    const std::vector<pv::DeferredPurges::Purge> dropped = service.linkedFiles.Take();
    storyText.Close();
    if (!filled) return;
    const pv::Location storage = pv::StorageFolderOf(record);
    for (const pv::DeferredPurges::Purge& purge : dropped) {
        if (const std::optional<pv::Location> file = pv::LinkedFileIn(storage, purge.name)) {
            const std::string path = fs::path(file->Path()).lexically_normal().string();
            PV_FUZZ_CHECK(path.starts_with(Site()) && path.find("/../") == std::string::npos);
        }
    }
    pv::fuzz::WriteWholeFile(Site() + "Page.htm", output.Text());

    pv::CFTPFile outputFile(service.access);
    pv::StorySubmission submission{service.route, record, header, descriptor, {}, {}, storyText};
    pv::RouteStoryState state;
    pv::Publication publication{submission, state, reports, outputFile, values, {}};
    publication.paths.storage = storage;
    publication.paths.output = storage.Join("Page.htm");
    const std::set<std::string> before = FilesUnder(pv::fuzz::Scratch().Folder());
    service.purges.PageInPlace(publication, dropped);
    for (const std::string& file : before) {
        if (fs::exists(file)) continue;
        const bool inStorage = file.starts_with(Site()) && file != Site() + "Page.htm";
        bool isTemplate = false;
        for (const char* name : kTemplates) isTemplate = isTemplate || file == Site() + name;
        if (!inStorage || isTemplate || pv::MentionsFileName(output.Text(), fs::path(file).filename().string())) {
            std::fprintf(stderr, "removed %s\n", file.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page = pv::fuzz::AsText(data, size);
    if (NamesOutsideTemplates(page)) return 0;
    MakeTree(page);
    Publish(pv::kCmdAddUnique);
    if (!fs::exists(Site() + "Page.htm")) return 0;
    Publish(pv::kCmdDelete);
    return 0;
}
