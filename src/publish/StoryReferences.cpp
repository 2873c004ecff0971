/*
 * Keeps the records of the files a story's references name, for one publication. FindOrAdd makes
 * one record per key and classifies it as copied or linked in place. Files are transferred through
 * the injected TransferFile callback, either by TransferAll before the fill or lazily by Output
 * and LowOutput, which return the link text and refresh the shared audio header that NoteAudioRow
 * copies. So NoteAudioRow belongs after the look-up of the file it describes. Withdraw undoes only
 * the copies this publication created.
 */
#include "publish/StoryReferences.h"

#include <algorithm>

#include "platform/Wildcard.h"
#include "publish/MacroPaths.h"
#include "publish/StoryLines.h"
#include "transport/FtpFile.h"

namespace pv {

namespace {

using platform::AsciiLower;
using platform::EqualsIgnoringCase;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where a name's extension starts (its last "." after the last separator),
// or the name's end.
size_t ExtensionStart(std::string_view name) {
    const size_t separator = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder: for "C:\a.b\file" the dot (4) precedes
    // the separator (5), so the name has no extension and its full size is returned.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) return name.size();
    return dot;
}

// The extension a reference is classified by: after the name's last ".",
// lower case; empty when longer than three characters or holding a
// separator.
std::string CopyExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = name.substr(dot + 1);
    // The search for the dot ignores separators, so the separator check here rejects "a.b\file"
    // (extension "b\file"). A four-letter extension such as "mpeg" also yields empty, so such a
    // file is never listed for copying.
    if (extension.size() > 3 || extension.find_first_of("\\/") != std::string_view::npos) return {};
    return platform::AsciiLowered(extension);
}

bool IsWebAddress(std::string_view name) {
    for (const std::string_view start : {"www.", "//www.", "http:", "https:"})
        if (name.size() >= start.size() && EqualsIgnoringCase(name.substr(0, start.size()), start)) return true;
    return false;
}

// A name that is an address on the web, never a file here: a web form, or a
// URL scheme other than FTP (an FTP file may be copied like any other).
bool IsWebLink(std::string_view name) {
    if (IsWebAddress(name)) return true;
    return HasUrlScheme(name) && !EqualsIgnoringCase(name.substr(0, 4), "ftp:") &&
           !EqualsIgnoringCase(name.substr(0, 5), "ftps:");
}

// The link text of a file linked where it is: a URL keeps its scheme (a
// web address without it leads nowhere), anything else is shown in its
// link form.
std::string SourceLinkForm(const std::string& path) { return HasUrlScheme(path) ? ShownPath(path) : LinkForm(path); }

// Whether text begins with folder (case and the kind of separator aside)
// and the folder ends there at a separator.
bool BeginsWithFolder(std::string_view text, std::string_view folder) {
    // The text must be longer than the folder, so the folder's own name never matches itself.
    if (folder.empty() || text.size() <= folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        const char a = text[i], b = folder[i];
        if (IsSeparator(a) && IsSeparator(b)) continue;
        if (AsciiLower(a) != AsciiLower(b)) return false;
    }
    // Separators of either kind match each other and case is ignored, so "W:/Audio/" matches
    // "w:\audio\x.wav".
    return IsSeparator(folder.back()) || IsSeparator(text[folder.size()]);
}

std::string WithoutFolder(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

ReferenceNames SplitReference(std::string_view name) {
    const size_t extensionStart = ExtensionStart(name);
    std::string_view base = name.substr(0, extensionStart);
    const std::string_view extension = name.substr(extensionStart);
    // Only one suffix is cut: "News_lo.WAV" gives base "News", key "News.WAV", high "News_HI.WAV",
    // low "News_LO.WAV". "A_HI_LO.wav" keeps "A_HI".
    if (base.size() >= 3) {
        const std::string_view end = base.substr(base.size() - 3);
        if (EqualsIgnoringCase(end, "_HI") || EqualsIgnoringCase(end, "_LO")) base.remove_suffix(3);
    }
    const std::string baseText(base), extensionText(extension);
    return {baseText + extensionText, baseText + "_HI" + extensionText, baseText + "_LO" + extensionText};
}

std::string LinkForm(std::string_view path) {
    std::string shown = ShownPath(path);
    if (shown.size() >= 2 && IsAsciiLetter(shown[0]) && shown[1] == ':') return shown.substr(2);
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos && scheme > 0) return shown.substr(scheme + 3);
    return shown;
}

StoryReferences::StoryReferences(FileAccess& files, ReferenceSettings settings, const CDirOptions& route,
                                 const StoryFileRecord& story, StoryReports& reports, TransferFile transfer)
    : m_files(files),
      m_settings(std::move(settings)),
      m_route(route),
      m_story(story),
      m_reports(reports),
      m_transfer(std::move(transfer)) {}

ReferenceRecord* StoryReferences::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    const std::string key = SplitReference(name).key;
    // Keys keep their case and are compared exactly, so "News.wav" and "news.wav" get separate
    // records.
    for (ReferenceRecord& record : m_records)
        if (record.key == key) return &record;
    return nullptr;
}

ReferenceRecord* StoryReferences::FindOrAdd(std::string_view name) {
    if (name.empty()) return nullptr;
    if (ReferenceRecord* found = Find(name)) return found;
    const ReferenceNames names = SplitReference(name);
    // The record exists before any check. Later look-ups then find it and never probe or log
    // again. Deque growth keeps earlier returned pointers valid.
    ReferenceRecord& record = m_records.emplace_back();
    record.key = names.key;
    // Web links are taken before parsing, so Location::Parse never judges a URL.
    if (IsWebLink(name)) {
        // A web address stays where it is, as the story writes it.
        record.notCopied = true;
        return &record;
    }
    if (!Location::Parse(name).Problem().ok()) {
        // Never looked at: a name that climbs out of its folder or is no
        // usable path is linked as written and never copied.
        record.notCopied = true;
        m_reports.Log("The linked file " + ShownPath(name) + " is not a usable path; it is not copied.");
        return &record;
    }
    // The high-quality file wins over the key's file. The low one is probed on its own, so a
    // record can have a low file and no main one.
    if (std::optional<Location> high = Existing(names.high)) record.file = {names.high, *high};
    else if (std::optional<Location> key = Existing(names.key)) record.file = {names.key, *key};
    if (std::optional<Location> low = Existing(names.low)) record.low = {names.low, *low};
    if (record.file.path.empty())
        m_reports.Log("The linked file " + ShownPath(name) +
                      " does not exist; the page links it as the story names it.");
    // A missing file may still be classified as copied, but Output transfers only when the path is
    // non-empty.
    Classify(record, name);
    return &record;
}

void StoryReferences::Classify(ReferenceRecord& record, std::string_view name) {
    const std::string extension = CopyExtension(name);
    const bool listed = !extension.empty() && Contains(m_settings.copyExtensions, extension);
    if (!listed || IsWebAddress(name)) {
        record.notCopied = true;
    } else if (m_settings.transferAllLinks || InCopyPath(name)) {
        record.notCopied = false;
    } else {
        m_reports.Note("No copy path found for: " + ShownPath(name));
        record.notCopied = true;
    }
}

// The copy path list from its last entry to its first, against the name as
// written and, for a relative name, as it hangs off the working folder.
bool StoryReferences::InCopyPath(std::string_view name) const {
    const std::string anchored = Anchored(name).Written();
    for (auto folder = m_settings.copyPaths.rbegin(); folder != m_settings.copyPaths.rend(); ++folder)
        if (BeginsWithFolder(name, *folder) || BeginsWithFolder(anchored, *folder)) return true;
    return false;
}

Location StoryReferences::Anchored(std::string_view name) const {
    return Location::Parse(name).Under(m_settings.workingFolder);
}

void StoryReferences::SetCredentials(CFTPFile& file) const {
    file.SetCredentials(m_story.options.userId, m_story.options.password);
}

std::optional<Location> StoryReferences::Existing(const std::string& name) {
    const Location file = Anchored(name);
    // Any existence state other than present counts as missing.
    if (!Exists(file)) return std::nullopt;
    return file;
}

bool StoryReferences::Exists(const Location& file) {
    CFTPFile probe(m_files);
    SetCredentials(probe);
    return probe.ExistState(file) == platform::Existence::present;
}

void StoryReferences::Transfer(ReferenceFile& file) {
    // Set before the callback, so a failed transfer is not tried again in this publication.
    file.transferTried = true;
    bool created = false;
    const std::optional<Location> copied = m_transfer ? m_transfer(file.at, created) : std::nullopt;
    AssignLinkLine(file.path);
    file.copy = copied ? *copied : Location();
    file.looked = true;
    // Without a callback, or when it returns nothing, the copy stays empty and the file is linked
    // where it is. madeHere needs both a copy and created.
    file.madeHere = copied && created;
}

std::string StoryReferences::Output(std::string_view name) {
    ReferenceRecord* record = FindOrAdd(name);
    if (!record) return {};
    ReferenceFile& file = record->file;
    // A file whose link was already given is not transferred later, so the link text already
    // written stays true.
    if (!record->notCopied && !file.path.empty() && !file.looked && !file.transferTried) Transfer(file);
    if (file.path.empty()) {
        // With no existing file, the name as written becomes the path, so the link shows the
        // story's own name.
        file.path = std::string(name);
        file.at = Anchored(file.path);
    }
    return LinkOf(file);
}

std::string StoryReferences::LowOutput(std::string_view name) {
    ReferenceRecord* record = FindOrAdd(name);
    if (!record) return {};
    ReferenceFile& low = record->low;
    // Unlike Output, an absent low file is not filled in from the name.
    if (!record->notCopied && !low.path.empty() && !low.looked && !low.transferTried) Transfer(low);
    return LinkOf(low);
}

// The file's link text; the attachment header then describes the file.
std::string StoryReferences::LinkOf(ReferenceFile& file) {
    file.looked = true;
    // The header is read from the source, not the copy. FTP files and unparsable locations leave
    // the previous header in place.
    if (!file.path.empty()) ReadHeader(file.at);
    return file.copy.Empty() ? SourceLinkForm(file.path) : LinkForm(file.copy.Display());
}

void StoryReferences::ReadHeader(const Location& file) {
    if (!file.Problem().ok() || file.IsFtp()) return;
    m_header.ReadHeader(m_files.Host(), file.Path());
}

void StoryReferences::TransferAll(CFileString& storyText) {
    SkipStoryHeader(storyText);
    for (std::string line; storyText.ReadLine(line);) {
        for (const std::string& name : ReferencesOn(line)) {
            ReferenceRecord* record = FindOrAdd(name);
            // Only the main file is transferred here; the low file waits for its LowOutput.
            if (!record || record->notCopied || record->file.path.empty() || record->file.looked ||
                record->file.transferTried)
                continue;
            Transfer(record->file);
        }
    }
}

bool StoryReferences::AssignLinkLine(const std::string& path) {
    const std::string extension = std::string(StripBlanks(LowerExtensionWithoutDot(WithoutFolder(path))));
    for (size_t line = 0; line < m_linkLines.size(); ++line) {
        // Each slot holds one path. A file takes the first empty slot whose route list has its
        // extension: a second "wav" goes to slot 2 only if slot 2 lists "wav". When no slot takes
        // it, it is left out.
        if (!m_linkLines[line].empty() || !Contains(m_route.story.m_strLinkExts[line], extension)) continue;
        m_linkLines[line] = path;
        return true;
    }
    return false;
}

std::string StoryReferences::LinkLine(int line) const {
    // Slots are numbered 1 to 3; anything else yields empty.
    return line >= 1 && line <= 3 ? m_linkLines[static_cast<size_t>(line - 1)] : std::string();
}

std::string StoryReferences::PublishedName(int line, bool low) {
    const std::string path = LinkLine(line);
    if (path.empty()) return {};
    // Only the file name part of the link text is returned. The call itself may transfer the file.
    return WithoutFolder(low ? LowOutput(path) : Output(path));
}

void StoryReferences::ClearAttachmentHeader() { m_header = CAudioFileHeader(); }

void StoryReferences::NoteAudioRow(std::string_view linkedFilename) {
    // Rows are keyed by SplitReference, so the "_HI" and "_LO" forms of one file give a single
    // row.
    if (!m_audioRowKeys.insert(SplitReference(linkedFilename).key).second) return;
    m_audioRows.push_back({std::string(linkedFilename), m_header});
}

void StoryReferences::WithdrawCopies(std::string_view name) {
    // Find rather than FindOrAdd: an unknown name does nothing and adds no record.
    ReferenceRecord* record = Find(name);
    if (!record) return;
    Withdraw(record->file);
    Withdraw(record->low);
}

void StoryReferences::NoteLinkWritten(std::string_view name) {
    const ReferenceRecord* record = Find(name);
    if (!record) return;
    if (!record->file.copy.Empty()) m_linkedCopies.push_back(record->file.copy);
    if (!record->low.copy.Empty()) m_linkedCopies.push_back(record->low.copy);
}

void StoryReferences::WithdrawAllCopies() {
    if (m_copiesKept) return;
    for (ReferenceRecord& record : m_records) {
        Withdraw(record.file);
        Withdraw(record.low);
    }
}

void StoryReferences::Withdraw(ReferenceFile& file) {
    // Only copies this publication created are removed, and only while the source it came from is
    // still present.
    if (!file.madeHere || file.copy.Empty() || !Exists(file.at)) return;
    CFTPFile remover(m_files);
    SetCredentials(remover);
    if (remover.Remove(file.copy) != 0)
        m_reports.Log("Cannot delete " + file.copy.Display() + ". " + remover.ErrorText());
    // Cleared even when the removal failed, so it is not tried twice, and the file is then linked
    // at its source.
    file.madeHere = false;
    file.copy = Location();
}

std::string ReferenceFile::Linked() const {
    // Empty until the link was asked for, even if the file was transferred by TransferAll.
    if (!looked) return {};
    return copy.Empty() ? path : copy.Display();
}

}  // namespace pv
