/*
 * Builds the relay from the options and the context: the mail sender and debug mailer, the debug
 * folder, file access and everything that works through it, the publishing half, the scan and the
 * monitor. Hooks route the transfer back to this object's audio conversion and receipts. The scan
 * hands each story to the publishing half through a lambda. The monitor's per-route callback runs
 * the scan and, after the last route of a pass, lets the publishing half close its archive
 * databases.
 */
#include "app/RelayService.h"

#include "audio/RelayReceiptFacts.h"
#include "platform/FileSystem.h"
#include "transport/PathJoin.h"

namespace pv {

namespace {

std::unique_ptr<DebugMailer> MakeDebugMailer(const MailOptions& mail, const MailSender& sender) {
    // The debug mailer exists only when mail is on and debug email is enabled; when it is null,
    // file access and publishing receive null through m_debugMailer.get().
    if (!mail.on || !mail.debugEmail) return nullptr;
    return std::make_unique<DebugMailer>(sender, mail.debugEmailTo);
}

// The settings are taken by value, so the copy carries the service's host files and the options
// stay unchanged.
MailSettings MailSettingsWith(MailSettings settings, platform::HostFiles files) {
    settings.files = files;
    return settings;
}

}  // namespace

// With debug mail on, debug files go to "<working folder>Debug\", made here.
std::string RelayService::DebugFolder(const ServiceOptions& options, const RelayContext& context) {
    // This is keyed on debugEmail alone, not on mail.on; without it no folder is made and
    // DebugFiles gets an empty folder.
    if (!options.mail.debugEmail) return {};
    const std::string folder = JoinPath(context.workingFolder, "Debug\\");
    context.files.MakeDirs(folder);
    return folder;
}

// With mail off, m_mail is a default MailSender. The lambdas below capture this and are kept in
// members that live as long as this object, which cannot be copied.
RelayService::RelayService(const ServiceOptions& options, const RelayContext& context)
    : m_mail(options.mail.on ? MailSender(MailSettingsWith(options.mail.server, context.files)) : MailSender()),
      m_debugMailer(MakeDebugMailer(options.mail, m_mail)),
      m_debugFiles(context.clock, context.files, DebugFolder(options, context)),
      m_files(context.reporter, context.clock, options.files, m_debugMailer.get(), context.inFlight, context.files),
      m_folders(m_files),
      m_messages(m_files, context.reporter, context.workingFolder, &context.state.passHadFatalError),
      m_receipts(m_files, m_messages, m_mail, context.clock, context.workingFolder),
      m_audio(m_files, m_codecs, context.reporter, m_debugFiles, context.clock, options.audio),
      m_lock(m_files, context.reporter, context.trace, context.clock, context.state.exit, options.lock),
      m_postMove(m_files, context.reporter, context.workingFolder),
      m_transfer(m_files, context.reporter, m_lock, m_postMove, Hooks()),
      m_publish(options, {context.workingFolder, m_files, context.reporter, context.trace, context.clock, m_messages,
                          m_mail, m_receipts, m_lock, m_debugFiles, m_debugMailer.get(), context.state.exit, m_codecs}),
      m_scan(m_files, context.reporter, context.trace, context.clock, context.state, m_messages, m_transfer,
             options.relay.publishOrder,
             [this](const CDirOptions& route, const tagFileInfo& file) { return m_publish.Handle(route, file); }),
      m_monitor(context.state, context.routes, m_folders, context.reporter, context.clock, context.workingFolder,
                [this, &routes = context.routes](const CDirOptions& route, int index) {
                    // The index is the route's position in the list: with 3 routes, index 2 gives
                    // 2 + 1 == 3, so the pass is over.
                    m_scan.ProcessDirectory(route);
                    // The pass is over: the service waits now.
                    if (static_cast<size_t>(index) + 1 == routes.size()) m_publish.Idle();
                }) {}

// Called while m_transfer is being built; the lambdas use m_audio and m_receipts, which are
// declared, and so built, before m_transfer. The reuse hook ignores the route and the name.
RelayHooks RelayService::Hooks() {
    RelayHooks hooks;
    hooks.convert = [this](const CDirOptions& route, const Location& source, const std::string& name,
                           Location& outputPath) { return m_audio.ConvertRelayedAudio(route.audio, source, name, outputPath); };
    hooks.reuse = [this](const CDirOptions&, const Location& source, const std::string&, const ConvertedFile& converted,
                         Location& outputPath) { m_audio.NameConvertedOutput(source, converted, outputPath); };
    hooks.receipt = [this](const CDirOptions& route, const Location& outputPath, const std::string&,
                           const Location& sourcePath) { WriteRelayReceipt(route, outputPath, sourcePath); };
    return hooks;
}

void RelayService::WriteRelayReceipt(const CDirOptions& route, const Location& outputPath, const Location& sourcePath) {
    // The receipt facts are gathered through file access from the output and source paths, then
    // written as the route's relay settings say.
    m_receipts.WriteRelayReceipt(route.relay, GatherRelayReceipt(m_files, outputPath, sourcePath));
}

}  // namespace pv
