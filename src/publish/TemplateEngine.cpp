/*
 * Fills a text template into a page. FillTemplate guards the nesting depth and locates the
 * template, seeding it from its default when missing. FillOpenTemplate then reads it whole through
 * the cache and hands its lines to a TemplateRun that expands the markers. Nested fills from
 * blocks call back into FillTemplate on the same engine, so m_depth counts every template open at
 * once.
 */
#include "publish/TemplateEngine.h"

#include "publish/TemplateRun.h"
#include "publish/TemplateText.h"
#include "transport/Location.h"

namespace pv {

namespace {

// Counts one open template for as long as it lives.
class DepthScope {
public:
    // Raises the depth on construction and lowers it on destruction, so every return from
    // FillTemplate, failures included, gives the level back.
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

// The template as a report shows it; a bare name is parsed into a Location first.
std::string Shown(const TextTemplate& textTemplate) {
    if (const auto* at = std::get_if<Location>(&textTemplate)) return at->Display();
    return Location::Parse(std::get<std::string>(textTemplate)).Display();
}

}  // namespace

TemplateEngine::TemplateEngine(FileAccess& files, Location workingFolder, TemplateCache& cache,
                               TemplateBlocks blocks)
    : m_templates(files, std::move(workingFolder)), m_cache(cache), m_blocks(blocks) {}

Status TemplateEngine::FillTemplate(TemplateFill& fill, const TextTemplate& textTemplate,
                                    const std::string& linkTemplate) {
    // With kMaxTemplateDepth at 8, fills at depths 0 through 7 proceed and a ninth nested fill
    // stops here; a template that includes itself reaches this limit too.
    if (m_depth >= kMaxTemplateDepth)
        return Status::InvalidArgument("Template " + Shown(textTemplate) +
                                       " includes itself, or templates nest deeper than " +
                                       std::to_string(kMaxTemplateDepth) + " levels.");
    const DepthScope scope(m_depth);
    Location where;
    const Status located = Locate(textTemplate, fill.story.options.templateFolder, where);
    if (!located.ok()) return located;
    return FillOpenTemplate(fill, where, linkTemplate);
}

Status TemplateEngine::Locate(const TextTemplate& textTemplate, const Location& templateFolder, Location& where) {
    if (const auto* at = std::get_if<Location>(&textTemplate)) {
        where = *at;
        return m_templates.LocateTextTemplate(where, templateFolder);
    }
    return m_templates.LocateTextTemplate(std::get<std::string>(textTemplate), templateFolder, where);
}

// The template is read whole before its first line is filled: a template
// cut short by a read error would make a page cut short.
Status TemplateEngine::FillOpenTemplate(TemplateFill& fill, const Location& where, const std::string& linkTemplate) {
    const TemplateCache::Template read = m_cache.Read(where);
    if (read.result == TemplateCache::ReadResult::cannotOpen)
        return Status::IoError("Can't open text template file " + where.Display() + ".");
    if (read.result != TemplateCache::ReadResult::ok)
        return Status::IoError("Can't read text template file " + where.Display() + ".");
    // The link template may still be missing after this, and no failure is raised for it here.
    const Location link = m_templates.LocateLinkTemplate(linkTemplate, fill.story.options.templateFolder);
    TemplateText text(read.bytes);
    TemplateRun run(TemplateRun::Parts{fill, m_blocks, *this, text, where.Display(), link});
    return run.FillLines();
}

}  // namespace pv
