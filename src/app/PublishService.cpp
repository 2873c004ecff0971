/*
 * Builds the publishing half in one constructor: the initializer list wires each component to the
 * shared context and to members built before it. The story intake comes last and receives the
 * story publisher. The publisher in turn receives the archive, pages, index, links, summary,
 * templates, attachments and withdrawal built above it. Apart from this wiring, the only logic is
 * placing a relative default play folder under the working folder.
 */
#include "app/PublishService.h"

#include "rotation/PlayName.h"
#include "transport/PathJoin.h"

namespace pv {

// A relative play folder hangs off the working folder, as the other
// folders of the settings do.
std::string PublishService::PlayFolder(const std::string& folder, const std::string& workingFolder) {
    // An empty folder comes back empty and an absolute play path comes back as it stands; any
    // other folder, such as "Plays\", is joined onto the working folder by JoinPath.
    if (folder.empty() || rotation::IsAbsolutePlayPath(folder)) return folder;
    return JoinPath(workingFolder, folder);
}

// Members are built in their declaration order in the header, not in the order of this list, and
// most components here take references to members declared above them (m_workingFolder, m_debug,
// m_swap, m_templateCache, m_archiveStore, m_converter, m_publisher). Reordering the header's
// members could hand out references to objects not yet built. The intake reads the clock's
// NowSeconds() once, here, at construction.
PublishService::PublishService(const ServiceOptions& options, const PublishContext& context)
    : m_workingFolder(Location::Parse(context.workingFolder)),
      m_debug(context.debugFiles, context.debugMailer),
      m_aliases(context.files, context.reporter, context.trace, context.messages, context.clock, m_workingFolder),
      m_swap(context.files, context.reporter, context.clock, m_debug),
      m_pages({context.files, context.reporter, context.clock, m_debug, context.mail, m_swap, m_workingFolder},
              options.stories),
      m_templateCache(context.files),
      m_index(context.files, context.clock, m_workingFolder, m_templateCache),
      m_archiveStore(context.files, context.reporter, options.stories.archiveDatabasePassword),
      m_archive(m_aliases, m_archiveStore, m_index, context.files, context.clock, m_workingFolder),
      m_links(context.files, options.stories),
      m_withdrawal(context.files, m_archiveStore, m_index, context.lock, m_workingFolder),
      m_summary(options.stories.useUnicodeConversions),
      m_audioHeaders(context.clock, context.files.Host(), &context.reporter),
      m_rotation(m_audioHeaders, PlayFolder(options.stories.defaultPlayPath, context.workingFolder), context.reporter,
                 context.files.Host()),
      m_converter(context.files, context.codecs, context.clock, options.audio),
      m_attachments({context.files, context.clock, context.receipts, m_converter, m_rotation, m_workingFolder}),
      m_linkWriter(context.files, m_workingFolder, m_templateCache),
      m_storyText(context.files, m_workingFolder, options.stories, m_linkWriter),
      m_orderedLists(context.clock),
      m_templates(context.files, m_workingFolder, m_templateCache, {m_storyText, m_orderedLists}),
      m_publisher({context.files, context.reporter, context.messages, context.clock, context.lock, context.receipts,
                   m_debug, m_workingFolder},
                  options.stories,
                  {m_archive, m_pages, m_index, m_links, m_summary, m_templates, m_attachments,
                   &m_withdrawal}),
      m_intake({context.files, context.reporter, context.trace, context.clock, context.messages, context.mail,
                context.exit, context.clock.NowSeconds(), m_aliases},
               options.stories, m_publisher) {}

}  // namespace pv
