#pragma once
// The story branch of the directory scan: one story file of a publishing
// route, from the file as it arrived to its end.  A ".wav" on a route that
// precreates stories gets a story text written for it first.  The descriptor
// and the header are read, a long-waiting story is mailed about, and the
// story is handed to the publish driver once for every alias (with retries);
// then it is deleted, put on hold, or left for the next pass.
//
// A story leaves its input only when every alias has it.  Each alias that
// published it is noted beside it (PublishedAliasNote), so the next attempt
// publishes only the aliases still missing; the note goes on hold with the
// story and goes when the story is published everywhere.  An exit request
// that cuts an alias's retries short leaves the story where it is.
#include <atomic>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "config/DirOptions.h"
#include "notify/MailSender.h"
#include "notify/TraceLog.h"
#include "notify/WireMessages.h"
#include "platform/Clock.h"
#include "platform/Reporter.h"
#include "publish/FolderAliasReader.h"
#include "publish/PublishedAliasNote.h"
#include "publish/StoryAliases.h"
#include "publish/StoryDriver.h"
#include "publish/StoryFileRecord.h"
#include "publish/StoryOptions.h"
#include "relay/DirectoryScan.h"
#include "transport/FileAccess.h"

namespace pv {

// The alias that means "the alias the descriptor names".
inline constexpr const char* kDescriptorAlias = "QMUseDBFolderAlias";

struct StoryIntakeContext {
    FileAccess& files;
    Reporter& reporter;
    TraceLog& trace;
    platform::Clock& clock;
    WireMessages& messages;
    const MailSender& mail;
    const std::atomic<bool>& exit;
    std::time_t serviceStart;
    FolderAliasReader& aliasFile;  // names the alias a descriptor without one stands for
};

class StoryIntake {
public:
    StoryIntake(const StoryIntakeContext& context, StoryOptions options, StoryDriver& driver);

    StoryOutcome Handle(const CDirOptions& route, const tagFileInfo& file);

    // A descriptor whose story text is missing waits this long for it (its
    // sender may still be writing the pair) before it goes on hold.
    static constexpr std::time_t kLoneDescriptorWaitSeconds = 60;

private:
    // How a story (or one alias of it) ended.  interrupted: an exit request
    // cut the retries short.
    enum class Attempt { published, failed, interrupted };

    struct Paths {
        Location input;       // the file as listed
        Location descriptor;  // <title>.dat
        Location storyText;   // <title>.txt
    };
    static Paths PathsFor(const CDirOptions& route, const std::string& name);
    bool Precreate(const CDirOptions& route, const std::string& name, const Location& storyText);
    bool ReadDescriptor(const Paths& paths, CDatFile& descriptor);
    bool SetAsideLoneDescriptor(const CDirOptions& route, const Paths& paths, const tagFileInfo& file);
    std::optional<std::time_t> StoryTextTime(const Paths& paths, const tagFileInfo& file);
    void NoteFileTime(std::time_t when);
    void MailIfDelayed(const tagFileInfo& file, const Location& storyText);
    Attempt PublishAll(StorySubmission& submission, const std::string& fileName, PublishedAliasNote& note);
    Attempt PublishAlias(StorySubmission& submission, const std::string& alias);
    void SkipPublished(const std::string& fileName, const std::string& alias, const PublishedAliasNote& note);
    void NotePublished(PublishedAliasNote& note, const std::string& alias, std::vector<std::string> added);
    bool ResolveAlias(const CDirOptions& route, const CDatFile& descriptor, std::string& alias);
    bool UseDefaultAlias(const CDirOptions& route, std::string& alias);
    void PauseBeforeRetry();
    // noted: the story's note of its published aliases is (or may be) there.
    void Finish(const CDirOptions& route, const Paths& paths, Attempt result, bool precreated, bool noted);
    void PutOnHold(const CDirOptions& route, const Paths& paths, bool withInput);
    void MoveIfPresent(const Location& file, const Location& folder);
    void MoveUnlessAbsent(const Location& file, const Location& folder);
    bool MoveIntoFolder(const Location& file, const Location& folder);
    void WriteWarning(const Location& file, const std::string& text);
    void Notify(const std::string& to, const std::string& text);

    StoryIntakeContext m_context;
    const StoryOptions m_options;
    StoryDriver& m_driver;
    StoryFileRecord m_story;
};

}  // namespace pv
