#pragma once
// Which folder aliases have already published a story that is still in its
// input folder.  A story leaves its input only once every alias has it; until
// then this note, "<title>.published" beside the story text, lists each alias
// that published it (with the aliases that alias added to the story), so
// that the next attempt publishes only what is missing and no alias gets the
// story twice.  The note goes on hold with the story and goes when the story
// is published everywhere.
//
// Format: a first line "story\t<fingerprint>" naming the story the note is
// for (a hash of its story text and descriptor, so that a note left behind
// never speaks for a later story of the same name), then one line per alias:
// "<alias>[\t<added alias>]...".  Every line ends in "\r\n"; a line is added
// by one append, so a process killed while writing leaves at most a last
// line without its end, which is not read (the next write puts the whole
// note anew).
#include <functional>
#include <string>
#include <vector>

#include "platform/Status.h"
#include "transport/FileAccess.h"
#include "transport/FileString.h"
#include "transport/Location.h"

namespace pv {

class PublishedAliasNote {
public:
    static constexpr const char* kExtension = ".published";  // the start after a crash knows it too

    // fingerprint: asked at most once, when the note is first read or written.
    PublishedAliasNote(FileAccess& files, Location note, std::function<std::string()> fingerprint);

    // The note of the story whose text is storyText: its title + ".published".
    static Location For(const Location& storyText);

    // Reads the note; what it holds counts only when it is this story's.
    void Load();
    // Whether alias already published the story (without regard to case).
    bool Has(const std::string& alias) const;
    // The aliases that alias added to the story when it published it.
    std::vector<std::string> AddedBy(const std::string& alias) const;
    // Notes that alias published the story, adding the aliases given.
    Status Add(const std::string& alias, const std::vector<std::string>& added);
    // Whether the note file is (or may be) there, as far as this object knows.
    bool Written() const { return m_exists; }
    const Location& Where() const { return m_note; }

    // What tells this story from another of the same name: a hash of the
    // story text (read where it stands, the position left alone) and of
    // the descriptor (when there is one), with their sizes.
    static std::string StoryFingerprint(CFileString& openStory, FileAccess& files, const Location& descriptor);

private:
    const std::string& Fingerprint();
    std::string HeaderLine();
    static std::vector<std::string> CompleteLines(const std::string& text);

    FileAccess& m_files;
    Location m_note;
    std::function<std::string()> m_makeFingerprint;
    std::string m_fingerprint;
    bool m_fingerprintMade = false;
    bool m_exists = false;
    bool m_ours = false;  // the file is this story's note and ends with a whole line: append to it
    std::vector<std::vector<std::string>> m_lines;  // alias, then the aliases it added
};

}  // namespace pv
