#include "rotation/PlayRotationEngine.h"

#include <optional>

#include "platform/FileMode.h"
#include "platform/Wildcard.h"
#include "rotation/ListFiles.h"
#include "transport/FileString.h"
#include "transport/Filename.h"

namespace pv {

namespace {

using rotation::PlayKind;
using rotation::PlayPath;

// Notes a list as being walked for as long as it lives.
template <typename Id>
class WalkingList {
public:
    WalkingList(std::vector<Id>& walking, const Id& id) : m_walking(walking) { m_walking.push_back(id); }
    ~WalkingList() { m_walking.pop_back(); }
    WalkingList(const WalkingList&) = delete;
    WalkingList& operator=(const WalkingList&) = delete;

private:
    std::vector<Id>& m_walking;
};

}  // namespace

bool CPlayRotationEngine::ResolvePlayName(const std::string& folder, const std::string& playName, PlayChoice& choice) {
    choice.Clear();
    if (playName.empty()) return false;
    const PlayPath parts = rotation::SplitPlayPath(playName);
    const std::string base = rotation::PlaceInFolder(folder, parts.base);
    for (const rotation::PlayType& type : rotation::PlayTypes()) {
        if (!parts.extension.empty() && !platform::EqualsIgnoringCase(parts.extension, type.extension)) continue;
        const std::string path = base + (parts.extension.empty() ? type.extension : parts.extension);
        const bool resolved = type.kind == PlayKind::audio ? CheckPlacedAudioFile(path, choice)
                                                           : PlayNextFromPlacedList(path, choice);
        if (resolved) return true;
    }
    choice.Clear();
    return false;
}

bool CPlayRotationEngine::CheckAudioFile(const std::string& path, PlayChoice& choice) {
    const PlayPath parts = rotation::SplitPlayPath(path);
    return CheckPlacedAudioFile(rotation::PlaceInFolder(m_playFolder, parts.base) + parts.extension, choice);
}

bool CPlayRotationEngine::PlayNextFromList(const std::string& listPath, PlayChoice& choice) {
    const PlayPath parts = rotation::SplitPlayPath(listPath);
    return PlayNextFromPlacedList(rotation::PlaceInFolder(m_playFolder, parts.base) + parts.extension, choice);
}

// The header is read anew (at most 1 ms old), so a file replaced since the
// last story is seen as it is now.
bool CPlayRotationEngine::CheckPlacedAudioFile(const std::string& path, PlayChoice& choice) {
    choice.Clear();
    CAudioFileHeader* header = m_headers.GetHeader(path, 1);
    if (header == nullptr) return false;
    choice.path = path;
    choice.header = header;
    choice.found = choice.playable = true;
    return true;
}

// A rotation file is read once: its list, made beside it, is what rotates.
// A missing rotation file fails without words.
Status CPlayRotationEngine::ListToWalk(const PlayPath& parts, std::string& listPath) {
    if (!platform::EqualsIgnoringCase(parts.extension, ".rot")) {
        listPath = parts.base + parts.extension;
        return Status::OK();
    }
    const std::string rotationPath = parts.base + parts.extension;
    if (!CFilename(rotationPath).Exists(m_files)) return Status::NotFound({});
    listPath = parts.base + ".rpl";
    if (CFilename(listPath).Exists(m_files)) return Status::OK();
    const Status converted = rotation::ConvertRotationFile(m_files, rotationPath, listPath);
    if (converted.ok()) return converted;
    return Status::IoError("Unable to convert rotation file " + rotationPath + " to " + listPath + ": " +
                           converted.message());
}

// A list that names itself, directly or through other lists, would be
// walked without end: the list already being walked is passed over.  A list
// that is gone fails without words.
Status CPlayRotationEngine::MayWalk(const std::string& listPath, ListId& id) {
    platform::FileStamp stamp;
    if (platform::StampOf(m_files, listPath, stamp) != platform::Existence::present) return Status::NotFound({});
    id = {stamp.device, stamp.inode};
    for (const ListId& walking : m_walking) {
        if (walking == id) {
            return Status::InvalidArgument("Rotation list " + listPath +
                                           " names itself (directly or through other lists); the entry is passed over.");
        }
    }
    if (static_cast<int>(m_walking.size()) >= kMaxNesting) {
        return Status::InvalidArgument("Rotation list " + listPath + " lies more than " + std::to_string(kMaxNesting) +
                                       " lists deep; the entry is passed over.");
    }
    return Status::OK();
}

// A failure with words is said as a status line.
bool CPlayRotationEngine::Said(const Status& status) {
    if (!status.ok() && !status.message().empty()) m_reporter.Status(status.message(), true);
    return status.ok();
}

bool CPlayRotationEngine::PlayNextFromPlacedList(const std::string& path, PlayChoice& choice) {
    choice.Clear();
    choice.found = true;
    std::string listPath;
    if (!Said(ListToWalk(rotation::SplitPlayPath(path), listPath))) return false;
    CFileString list(m_files);
    if (!list.Open(listPath, platform::File::modeRead | platform::File::shareDenyNone)) return false;
    ListId id;
    if (!Said(MayWalk(listPath, id))) return false;
    int64_t chosenEnd = -1;
    {
        WalkingList walking(m_walking, id);
        chosenEnd = Walk(list, choice);
    }
    if (chosenEnd < 0) {
        choice.Clear();
        choice.found = true;
        return true;
    }
    if (Status advanced = Advance(list, listPath, chosenEnd); !advanced.ok())
        m_reporter.Status("Unable to advance rotation list " + listPath + ": " + advanced.message(), true);
    return true;
}

// Tries every entry once, from the first after the marker (the first of the
// list without one) round to the marker; the position just after the line
// of the entry chosen, or -1 when none is playable.
int64_t CPlayRotationEngine::Walk(CFileString& list, PlayChoice& choice) {
    std::string line;
    int64_t start = 0;
    while (list.ReadLine(line)) {
        if (line == rotation::kPlayNextMarker) {
            start = list.GetPosition();
            break;
        }
    }
    if (start <= 0) {
        start = 0;
        list.SeekToBegin();
    }
    bool wrapped = start == 0;
    for (;;) {
        if (!list.ReadLine(line)) {
            // A list that changed meanwhile may never meet its start again:
            // one round at most.
            if (wrapped) return -1;
            wrapped = true;
            list.SeekToBegin();
            continue;
        }
        if (const std::optional<std::string> entry = rotation::ListEntry(line)) {
            ResolvePlayName(m_playFolder, *entry, choice);
            if (choice.playable) return list.GetPosition();
        }
        if (list.GetPosition() == start) return -1;
    }
}

// The list again, every marker dropped and one put right after the entry
// chosen, replaces the list whole.  Any failure leaves the list as it was
// (the same entry then plays next time).
Status CPlayRotationEngine::Advance(CFileString& list, const std::string& listPath, int64_t chosenEnd) {
    if (list.SeekToBegin() != 0) return Status::IoError("cannot read " + listPath);
    rotation::ListWriter writer(m_files);
    if (Status begun = writer.Begin(listPath); !begun.ok()) return begun;
    std::string line;
    bool marked = false;
    while (list.ReadLine(line)) {
        if (line != rotation::kPlayNextMarker) writer.AddLine(line);
        if (!marked && list.GetPosition() == chosenEnd) {
            writer.AddLine(rotation::kPlayNextMarker);
            marked = true;
        }
    }
    if (list.ReadFailed()) return Status::IoError("cannot read " + listPath);
    if (!marked) return Status::Busy("the list changed while it was read");
    return writer.Commit(true);
}

}  // namespace pv
