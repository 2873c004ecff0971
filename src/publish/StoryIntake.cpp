#include "publish/StoryIntake.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/Wildcard.h"
#include "relay/CrashLeftovers.h"
#include "transport/FileNames.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

// The name without its four-character extension (".dat", ".txt", ".wav");
// a name of four characters or fewer is kept whole.
std::string TitleOf(const std::string& name) { return name.size() > 4 ? name.substr(0, name.size() - 4) : name; }

std::string MonthDayYear(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}

}  // namespace

StoryIntake::StoryIntake(const StoryIntakeContext& context, StoryOptions options, StoryDriver& driver)
    : m_context(context), m_options(std::move(options)), m_driver(driver) {}

StoryIntake::Paths StoryIntake::PathsFor(const CDirOptions& route, const std::string& name) {
    const std::string title = TitleOf(name);
    return {route.relay.m_inDir.Join(name), route.relay.m_inDir.Join(title + ".dat"), route.relay.m_inDir.Join(title + ".txt")};
}

StoryOutcome StoryIntake::Handle(const CDirOptions& route, const tagFileInfo& file) {
    const Paths paths = PathsFor(route, file.name);
    const bool precreates = route.story.m_bPrecreateTxtFiles && LowerExtension(file.name) == ".wav";
    if (precreates && !Precreate(route, file.name, paths.storyText)) return {};
    TraceScope scope(m_context.trace, "CPressvaneDlg::ProcessDirectory - Process File");
    m_story.Reset();
    if (route.story.m_bPrecreateTxtFiles) m_story.work.command = route.story.m_nPrecreateCommand;
    m_story.work.sourcePath = paths.storyText.Display();
    // A story that cannot be read yet is left for the next pass; a story
    // text precreated for it is made again then.
    auto leave = [&] {
        if (precreates) CFTPFile(m_context.files).Remove(paths.storyText);
        return StoryOutcome{};
    };
    CDatFile descriptor;
    if (route.story.m_bProcessDatFiles && !ReadDescriptor(paths, descriptor)) return leave();
    CFTPFile story(m_context.files);
    const bool opened = story.Open(paths.storyText, platform::File::modeRead | platform::File::shareDenyWrite);
    if (!opened && route.story.m_bProcessDatFiles && !precreates && SetAsideLoneDescriptor(route, paths, file)) return {};
    NoteFileTime(file.time);
    MailIfDelayed(file, paths.storyText);
    if (!opened) return leave();
    CTextFileHeader header;
    const Status read = header.Read(story);
    if (!read.ok()) {
        ShowFailure(m_context.reporter, read);
        m_context.reporter.Report(StoryLeft{paths.storyText.Display()});
        story.Close();
        return leave();
    }
    if (header.m_nCommand >= 0) m_story.work.command = header.m_nCommand;
    if (!route.story.m_bProcessDatFiles) m_story.work.slug = header.m_strSlug;
    for (int skipped = 0; skipped < m_options.linesToIgnoreOnTopOfStory; ++skipped) {
        std::string ignored;
        if (!story.ReadLine(ignored)) break;
    }
    StorySubmission submission{route,           m_story, header, descriptor, paths.storyText, paths.descriptor,
                               story,           StoryTextTime(paths, file)};
    PublishedAliasNote note(m_context.files, PublishedAliasNote::For(paths.storyText), [&] {
        return PublishedAliasNote::StoryFingerprint(story, m_context.files, paths.descriptor);
    });
    const Attempt result = PublishAll(submission, file.name, note);
    story.Close();
    Finish(route, paths, result, precreates, note.Written());
    return {result == Attempt::published, m_story.work.alias, m_story.work.slug};
}

// A story text for an arriving ".wav": a header dated today with the route's
// precreate command, and one body line that references the sound.
bool StoryIntake::Precreate(const CDirOptions& route, const std::string& name, const Location& storyText) {
    CFTPFile text(m_context.files);
    if (!text.Open(storyText, platform::File::modeCreate | platform::File::modeWrite)) {
        m_context.reporter.Status("Unable to create the story text " + storyText.Display() + " for " + name + ". " +
                                      text.ErrorText(),
                                  true);
        return false;
    }
    std::tm today{};
    platform::Clock::LocalTime(m_context.clock.NowSeconds(), today);
    CTextFileHeader header;
    header.m_strDate = MonthDayYear(today);
    header.m_strCommand = route.story.m_strPrecreateCommand;
    // The folder as shown: a story text is read by people, never a password.
    const bool written = header.Write(text) && text.WriteText("[" + route.relay.m_inDir.Display() + name + "]\n");
    if (text.Close() && written) return true;
    m_context.reporter.Status("Unable to write the story text " + storyText.Display() + " for " + name + ".", true);
    CFTPFile(m_context.files).Remove(storyText);
    return false;
}

bool StoryIntake::ReadDescriptor(const Paths& paths, CDatFile& descriptor) {
    const Status read = descriptor.Read(m_context.files, paths.descriptor);
    if (!read.ok()) {
        ShowFailure(m_context.reporter, read);
        return false;
    }
    m_story.work.slug = descriptor.m_strSlug;
    m_story.work.command = descriptor.m_nCommand;
    return true;
}

// A descriptor whose story text is gone (a crash between removing the two)
// would otherwise be taken at every pass, without a word: it is said once
// and goes on hold.  True when the descriptor is dealt with (or left to wait
// for a story text still on its way).
bool StoryIntake::SetAsideLoneDescriptor(const CDirOptions& route, const Paths& paths, const tagFileInfo& file) {
    CFTPFile probe(m_context.files);
    if (probe.ExistState(paths.storyText) != platform::Existence::absent) return false;
    if (m_context.clock.NowSeconds() - file.time < kLoneDescriptorWaitSeconds) return true;
    m_context.reporter.Report(StoryHeld{paths.storyText.Display(), paths.descriptor.Name()});
    PutOnHold(route, paths, false);
    return true;
}

// The story text's own time for the macros that name the story text file:
// the listed file's where the listed file is the story text, else the story
// text's as its folder lists it (a descriptor may arrive well after it).
std::optional<std::time_t> StoryIntake::StoryTextTime(const Paths& paths, const tagFileInfo& file) {
    if (paths.storyText.Name() == paths.input.Name()) return file.time;
    CFTPFile lister(m_context.files);
    std::string name;
    const int handle = lister.FindFirst(paths.storyText.Folder(), paths.storyText.Name(), name);
    std::optional<std::time_t> when;
    if (handle >= 0 && !name.empty()) when = lister.GetFindFileTime(handle);
    if (handle >= 0) lister.FindClose(handle);
    return when ? when : std::optional<std::time_t>(file.time);
}

void StoryIntake::NoteFileTime(std::time_t when) {
    std::tm local{};
    platform::Clock::LocalTime(when, local);
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    m_story.work.fileDate = MonthDayYear(local);
    m_story.work.fileTime = time;
}

// Checked at every attempt, so a story that keeps waiting is mailed about
// on every pass.
void StoryIntake::MailIfDelayed(const tagFileInfo& file, const Location& storyText) {
    if (!m_options.emailDelays || m_options.delayEmailTo.empty()) return;
    const std::time_t now = m_context.clock.NowSeconds();
    const long long waited = (now - file.time) / 60;
    const long long running = (now - m_context.serviceStart) / 60;
    if (waited > m_options.delayTimeoutMinutes && running > m_options.delayTimeoutMinutes)
        Notify(m_options.delayEmailTo, "File delay has exceeded timeout. Filename: " + storyText.Name());
}

// Every alias of the route in turn, the list read anew at every step: the
// aliases an alias adds are published after the others.  Each alias is
// published once, however often the list names it, and not at all when the
// note says it published the story in an earlier attempt (the aliases it
// added then are added again).  The story has failed, and the rest is not
// tried, when its first alias fails; a later alias failing lets the others
// go on, but the story has failed all the same: it stays until that alias
// has it too.
StoryIntake::Attempt StoryIntake::PublishAll(StorySubmission& submission, const std::string& fileName,
                                             PublishedAliasNote& note) {
    std::vector<std::string>& aliases = m_story.work.aliases;
    aliases = submission.route.story.m_strAliases;
    note.Load();
    std::set<std::string> published;
    bool laterAliasFailed = false;
    for (size_t index = 0; index < aliases.size(); ++index) {
        std::string alias = aliases[index];
        if (!ResolveAlias(submission.route, submission.descriptor, alias)) {
            if (index == 0 && alias != kDescriptorAlias) return Attempt::failed;
            continue;
        }
        if (!published.insert(platform::AsciiLowered(alias)).second) continue;
        if (note.Has(alias)) {
            SkipPublished(fileName, alias, note);
            continue;
        }
        const size_t listedBefore = aliases.size();
        const std::time_t start = m_context.clock.NowSeconds();
        const Attempt attempt = PublishAlias(submission, alias);
        if (attempt == Attempt::interrupted || (attempt == Attempt::failed && index == 0)) return attempt;
        if (attempt == Attempt::failed) {
            laterAliasFailed = true;
            continue;
        }
        m_driver.AfterPublication(submission.route);
        m_context.reporter.Report(
            AliasPublished{fileName, alias, m_story.work.slug, m_context.clock.NowSeconds() - start});
        // The last alias of a story that leaves now needs no note.
        if (laterAliasFailed || index + 1 < aliases.size())
            NotePublished(note, alias, {aliases.begin() + static_cast<std::ptrdiff_t>(listedBefore), aliases.end()});
    }
    return laterAliasFailed ? Attempt::failed : Attempt::published;
}

void StoryIntake::SkipPublished(const std::string& fileName, const std::string& alias,
                                const PublishedAliasNote& note) {
    for (const std::string& added : note.AddedBy(alias)) AddStoryAlias(m_story.work, added);
    m_context.reporter.Report(AliasSkipped{fileName, alias, note.Where().Name()});
}

// A note that cannot be written costs a second page for that alias if the
// story is tried again; the publication itself stands.
void StoryIntake::NotePublished(PublishedAliasNote& note, const std::string& alias, std::vector<std::string> added) {
    ShowFailure(m_context.reporter, note.Add(alias, added));
}

// The alias as published: "QMUseDBFolderAlias" stands for the descriptor's.
// False (with a status line) when there is none to use; alias then says
// which alias was refused.
bool StoryIntake::ResolveAlias(const CDirOptions& route, const CDatFile& descriptor, std::string& alias) {
    if (alias == kDescriptorAlias) {
        if (!route.story.m_bProcessDatFiles) {
            m_context.reporter.Status(
                "Cannot use QMUseDBFolderAlias without processing dat files in " + route.relay.m_inDir.Display(), true);
            return false;
        }
        alias = descriptor.m_strAlias;
    }
    if (alias.empty() && !UseDefaultAlias(route, alias)) return false;
    const Status usable = CheckUsableAlias(alias);
    if (usable.ok()) return true;
    m_context.reporter.Status("The folder alias \"" + alias + "\" of " + m_story.work.sourcePath +
                                  " cannot be used: " + usable.message() + ".",
                              true);
    return false;
}

// A descriptor that names no alias (a short or empty one, which is no
// error) gets the alias of the alias file's first usable line: the line any
// alias the file does not list reads.
bool StoryIntake::UseDefaultAlias(const CDirOptions& route, std::string& alias) {
    const Status read = m_context.aliasFile.DefaultAlias(route, alias);
    if (read.ok() && !alias.empty()) return true;
    m_context.reporter.Status("The descriptor of " + m_story.work.sourcePath +
                                  " names no folder alias, and the folder alias file has no first line to use for it" +
                                  (read.ok() ? std::string(".") : ": " + read.message()),
                              true);
    return false;
}

// An exit request ends the attempts, and the story is not failed for it: an
// attempt that failed meanwhile may have been cut short by it (a wait for a
// folder lock ends), and the retries it leaves out are owed to the next start.
StoryIntake::Attempt StoryIntake::PublishAlias(StorySubmission& submission, const std::string& alias) {
    m_story.work.alias = alias;
    for (int retriesLeft = std::max(0, m_options.aliasRetryCount);; --retriesLeft) {
        if (m_driver.PublishStory(submission)) return Attempt::published;
        if (m_context.exit) return Attempt::interrupted;
        if (retriesLeft <= 0) return Attempt::failed;
        PauseBeforeRetry();
        if (m_context.exit) return Attempt::interrupted;
    }
}

// In steps of at most a second, so that an exit request is heard.
void StoryIntake::PauseBeforeRetry() {
    for (int left = std::max(0, m_options.aliasRetryDelayMs); left > 0 && !m_context.exit; left -= 1000)
        m_context.clock.SleepFor(std::chrono::milliseconds(std::min(left, 1000)));
}

// A published story goes (with the ".wav" it was precreated for, and its
// note last: a note left behind never speaks for another story); a failed
// one goes on hold or stays for the next pass - its ".wav" and note with it,
// and a story text precreated for the ".wav" is made again then.  One whose
// retries an exit request cut short stays.
void StoryIntake::Finish(const CDirOptions& route, const Paths& paths, Attempt result, bool precreated,
                         bool noted) {
    CFTPFile files(m_context.files);
    if (result == Attempt::published) {
        const Location note = PublishedAliasNote::For(paths.storyText);
        std::optional<InFlightNote> removing;  // a crash leaves no note without its story
        if (noted) removing.emplace(m_context.files, kInFlightStoryNote, note);
        files.Remove(paths.storyText);
        if (files.ExistState(paths.descriptor) == platform::Existence::present) files.Remove(paths.descriptor);
        if (precreated) files.Remove(paths.input);
        if (removing) files.Remove(note);
        return;
    }
    if (result == Attempt::failed && m_options.putRetriesOnHold) {
        PutOnHold(route, paths, precreated);
        return;
    }
    if (precreated) files.Remove(paths.storyText);
}

// What of the story is there goes: a descriptor may have lost its story text.
void StoryIntake::PutOnHold(const CDirOptions& route, const Paths& paths, bool withInput) {
    const std::string text = "File moved to OnHold. Filename: " + paths.storyText.Name();
    if (m_options.warnViaEmail && !m_options.onHoldEmailTo.empty()) Notify(m_options.onHoldEmailTo, text);
    if (m_options.warnViaPinwell && !m_options.pinwellPath.empty())
        WriteWarning(Location::Parse(m_options.pinwellPath + paths.storyText.Name()), text);
    const Location folder = route.relay.m_inDir.Subfolder("OnHold");
    CFTPFile(m_context.files).mkdir(folder);
    MoveUnlessAbsent(paths.storyText, folder);
    MoveIfPresent(paths.descriptor, folder);
    MoveIfPresent(PublishedAliasNote::For(paths.storyText), folder);
    if (withInput) MoveIntoFolder(paths.input, folder);
}

void StoryIntake::MoveIfPresent(const Location& file, const Location& folder) {
    CFTPFile probe(m_context.files);
    if (probe.ExistState(file) == platform::Existence::present) MoveIntoFolder(file, folder);
}

// A file that may be there is tried (and a failure said).
void StoryIntake::MoveUnlessAbsent(const Location& file, const Location& folder) {
    CFTPFile probe(m_context.files);
    if (probe.ExistState(file) != platform::Existence::absent) MoveIntoFolder(file, folder);
}

// A message file for the wire browser; its folder is made when missing.
void StoryIntake::WriteWarning(const Location& file, const std::string& text) {
    CFTPFile warning(m_context.files);
    warning.mkdir(file.Folder());
    if (warning.Open(file, platform::File::modeCreate | platform::File::modeWrite) && warning.WriteText(text) &&
        warning.Close())
        return;
    m_context.reporter.Status("Unable to write the warning " + file.Display() + ". " + warning.ErrorText(), true);
}

// The original goes only once its copy is in place.
bool StoryIntake::MoveIntoFolder(const Location& file, const Location& folder) {
    CFTPFile mover(m_context.files);
    const Location target = folder.Join(file.Name());
    if (!mover.CopyFile(file, target)) {
        m_context.reporter.Status("Unable to put " + file.Display() + " on hold in " + folder.Display() + ". " +
                                      mover.ErrorText() + "\nIt stays where it is.",
                                  true);
        return false;
    }
    if (mover.Remove(file) != 0)
        m_context.reporter.Status("Unable to delete " + file.Display() + " after putting it on hold. " +
                                      mover.ErrorText(),
                                  true);
    return true;
}

void StoryIntake::Notify(const std::string& to, const std::string& text) {
    const MailRequest mail{to, text, text, {}, ""};
    if (const Status sent = m_context.mail.SendMail(mail); !sent.ok())
        m_context.reporter.Status(UnsentMailText(mail, sent), true);
}

}  // namespace pv
