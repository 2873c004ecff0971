/*
 * Fills an ordered list in a template. The template holds the list's existing entries, each closed
 * by an End Ordered Entry line and opened by Entry comment lines that give its date, slug, purge
 * time and sort key. WriteOrderedList echoes the opening marker and runs a ListRun. The run reads
 * its parameters from the marker name and works out the new entry's date, purge time and sort key.
 * It may first count the entries, then walks them chunk by chunk. PeekChunk reads each header and
 * seeks back; the new entry is written before the first chunk it belongs before; each chunk is
 * then read again and either copied out or dropped. The template position is the shared state, and
 * both PeekChunk and CountEntries restore it.
 */
#include "publish/OrderedList.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "config/StoryCommand.h"
#include "platform/Wildcard.h"
#include "publish/EntryLinks.h"
#include "publish/StoryReferences.h"
#include "publish/TemplateMarker.h"

namespace pv {

namespace {

constexpr std::string_view kEndList = "<!--Quillmark End Ordered List -->";
constexpr std::string_view kEndEntry = "<!--Quillmark End Ordered Entry -->";
constexpr std::string_view kEntryPrefix = "<!--Quillmark Entry ";
constexpr std::string_view kDatePrefix = "<!--Quillmark Entry Date ";
constexpr std::string_view kSlugPrefix = "<!--Quillmark Entry Slug ";
constexpr std::string_view kPurgePrefix = "<!--Quillmark Entry Purge Date ";
constexpr std::string_view kSortPrefix = "<!--Quillmark Entry Sort ";
constexpr std::string_view kBeginList = "Begin Ordered List";
// The 25-character date prefix, a 10-character "MM/DD/YYYY" and the 4-character " -->" make 39;
// the purge line is 31 + 16 + 4 = 51 in the same way.
constexpr size_t kDateLineLength = 39;
constexpr size_t kPurgeLineLength = 51;
constexpr int kLastYear = 9999;
constexpr std::time_t kDay = 24 * 60 * 60;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Gives -1, 0 or 1; when one key is a prefix of the other, the shorter one sorts first.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A run of decimal digits at `at` of `text`, exactly `count` long.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
    // Every character must be a digit, so a sign or a blank makes the field unreadable.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (char c : text.substr(at, count)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Digits reads four characters, so only years written below 100 are shifted: "0024" gives 2024,
// "0095" gives 1995.
int FullYear(int year) { return year < 90 ? year + 2000 : year < 100 ? year + 1900 : year; }
int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// "MM?DD?YYYY" at `at`: a day at 00:00, the fields brought into range.
std::optional<std::time_t> ListDate(std::string_view text, size_t at) {
    // The characters at at+2 and at+5 are not checked, so any separator is accepted.
    const auto month = Digits(text, at, 2), day = Digits(text, at + 3, 2), year = Digits(text, at + 6, 4);
    if (!month || !day || !year) return std::nullopt;
    // Fields are clamped rather than rejected: month 13 becomes 12, day 00 becomes 1, and the year
    // is kept between 1970 and kLastYear.
    return platform::Clock::MakeLocalTime(Clamp(FullYear(*year), 1970, kLastYear), Clamp(*month, 1, 12),
                                          Clamp(*day, 1, 31), 0, 0, 0);
}

// "MM/DD/YYYY HH:MM" at `at`; fields out of range make it unreadable.
std::optional<std::time_t> PurgeTime(std::string_view text, size_t at) {
    const auto month = Digits(text, at, 2), day = Digits(text, at + 3, 2), year = Digits(text, at + 6, 4);
    const auto hour = Digits(text, at + 11, 2), minute = Digits(text, at + 14, 2);
    if (!month || !day || !year || !hour || !minute) return std::nullopt;
    // Unlike ListDate, a field out of range rejects the whole time; the year is not range-checked.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59) return std::nullopt;
    return platform::Clock::MakeLocalTime(FullYear(*year), *month, *day, *hour, *minute, 0);
}

std::string Format(std::time_t when, bool withTime) {
    std::tm local{};
    platform::Clock::LocalTime(when, local);
    char text[40];
    if (withTime)
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900, local.tm_hour, local.tm_min);
    else
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}

std::time_t StartOfDay(std::time_t when) {
    std::tm local{};
    platform::Clock::LocalTime(when, local);
    return platform::Clock::MakeLocalTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0);
}

// The limit: a decimal number; anything else limits nothing (a limit of 0
// would let every entry go).
std::optional<int> Limit(std::string_view token) {
    // At most six digits, so the value stays at or below 999999.
    if (token.empty() || token.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct ListParameters {
    bool byDate = false;
    bool ascending = false;
    std::optional<std::string> purgeMacro;
    std::optional<std::string> sortMacro;
    std::optional<int> limit;
    std::string entryTemplate = "TextTemplate.htm";
    std::string entryLinkTemplate = "TextLinkTemplate.htm";
};

ListParameters ReadParameters(std::string_view markerName) {
    ListParameters list;
    // The marker name starts with the Begin Ordered List words, and the parameters are what
    // follows them.
    std::string_view rest = markerName.substr(std::min(markerName.size(), kBeginList.size()));
    int others = 0;
    while (!(rest = Trimmed(rest)).empty()) {
        const size_t end = rest.find_first_of(" \t");
        const std::string_view token = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        const size_t equals = token.find('=');
        const std::string_view key = token.substr(0, equals);
        // A later token overrides an earlier one: "Date Fixed" leaves a fixed list.
        if (equals != std::string_view::npos && platform::EqualsIgnoringCase(key, "PurgeDate"))
            list.purgeMacro = std::string(token.substr(equals + 1));
        else if (equals != std::string_view::npos && platform::EqualsIgnoringCase(key, "Sort"))
            list.sortMacro = std::string(token.substr(equals + 1));
        else if (platform::EqualsIgnoringCase(token, "Date")) list.byDate = true;
        else if (platform::EqualsIgnoringCase(token, "Fixed")) list.byDate = false;
        else if (platform::EqualsIgnoringCase(token, "Ascending")) list.ascending = true;
        else if (platform::EqualsIgnoringCase(token, "Descending")) list.ascending = false;
        else if (others == 0 && ++others) list.limit = Limit(token);
        else if (others == 1 && ++others) list.entryTemplate = std::string(token);
        else if (others == 2 && ++others) list.entryLinkTemplate = std::string(token);
    }
    return list;
}

struct EntryHeader {
    std::optional<std::time_t> date;
    std::string slug;
    bool matches = false;
    std::optional<std::time_t> purge;
    std::string sort;
};

// One existing entry (its lines up to its End Ordered Entry line), or the
// end of the list (the lines before the End Ordered List line, if any).
struct Chunk {
    EntryHeader header;
    bool isEnd = false;
};

class ListRun {
public:
    ListRun(TemplateFill& fill, CFileString& templateFile, TemplateFiller& entries, std::string_view markerName,
            std::time_t now)
        : m_fill(fill), m_template(templateFile), m_entries(entries),
          m_list(ReadParameters(markerName)), m_now(now), m_command(fill.story.work.command),
          m_slug(PageValue(fill.macros.Values().slug)) {}

    Status Fill();

private:
    void WorkOutNewEntry();
    Status CountEntries();
    Status ReadChunk(Chunk& chunk, std::vector<std::string>* lines);
    Status PeekChunk(Chunk& chunk);
    EntryHeader ReadHeader(const std::vector<std::string>& lines) const;
    Status CheckControlLine(const std::string& line, std::string_view marker, bool& found);
    bool NewEntryGoesBefore(const Chunk& chunk) const;
    bool Dropped(const EntryHeader& entry) const;
    Status WriteNewEntry();
    void DropEntry(const EntryHeader& entry, const std::vector<std::string>& lines);
    // An entry has expired only when the list has a purge macro and the entry's purge time was
    // readable and is at or before now.
    bool Expired(const EntryHeader& entry) const { return m_list.purgeMacro && entry.purge && *entry.purge <= m_now; }

    TemplateFill& m_fill;
    CFileString& m_template;
    TemplateFiller& m_entries;
    const ListParameters m_list;
    const std::time_t m_now;
    const int m_command;
    const std::string m_slug;  // as entries carry it

    std::time_t m_newDate = 0;
    std::time_t m_newPurge = 0;
    std::string m_newSort;
    std::time_t m_cutoff = 0;
    int m_live = 0;
    int m_matches = 0;
    int m_projected = 0;
    // The 1-based place the next written entry takes in the output, counting the new entry as
    // well.
    int m_position = 1;
    bool m_placed = false;
};

Status ListRun::Fill() {
    WorkOutNewEntry();
    // Fixed ascending lists and descending Add Unique need the counts before anything is written,
    // because Dropped decides early drops from them.
    const bool countFirst = (!m_list.byDate && m_list.ascending) || (!m_list.ascending && m_command == kCmdAddUnique);
    if (countFirst) {
        if (Status counted = CountEntries(); !counted.ok()) return counted;
    }
    // The projected size starts from the live count (0 when nothing was counted). It goes up when
    // the new entry is written and down with each drop.
    m_projected = m_live;
    for (;;) {
        Chunk chunk;
        if (Status peeked = PeekChunk(chunk); !peeked.ok()) return peeked;
        bool dropHere = false;
        // Delete writes no entry: the first matching entry is dropped, and setting m_placed ends
        // the search.
        if (!m_placed && m_command == kCmdDelete) {
            if (!chunk.isEnd && chunk.header.matches) m_placed = dropHere = true;
        } else if (!m_placed && NewEntryGoesBefore(chunk)) {
            if (Status written = WriteNewEntry(); !written.ok()) return written;
            m_placed = true;
            // The entry the new one lands before is replaced when the options or a Replace command
            // ask for it; the end of the list is never dropped.
            dropHere = !chunk.isEnd && (m_fill.story.options.replaceOrderedEntry || m_command == kCmdReplace ||
                                        m_command == kCmdReplaceTextOnly);
        }
        std::vector<std::string> lines;
        if (Status read = ReadChunk(chunk, &lines); !read.ok()) return read;
        if (chunk.isEnd) {
            // The lines between the last entry and the End Ordered List line are kept.
            for (const std::string& line : lines) m_fill.output.WriteLine(line);
            break;
        }
        if (dropHere || Dropped(chunk.header)) {
            DropEntry(chunk.header, lines);
            continue;
        }
        for (const std::string& line : lines) m_fill.output.WriteLine(line);
        ++m_position;
    }
    // ReadChunk consumes the End Ordered List line without returning it, so it is written here; it
    // is also written when the template ended without one.
    m_fill.output.Write(kEndList);
    return Status::OK();
}

void ListRun::WorkOutNewEntry() {
    const CTextFileHeader* header = m_fill.macros.Values().header;
    const std::string date = header ? header->m_strDate : std::string();
    // The header date is used when it has at least 10 characters and its first 10 read as a date;
    // otherwise the new entry is dated now.
    const std::optional<std::time_t> given = date.size() >= 10 ? ListDate(date, 0) : std::nullopt;
    m_newDate = given ? *given : m_now;
    // For date lists the limit counts days: a limit of 7 sets the cutoff at midnight seven days
    // before today's midnight.
    if (m_list.byDate && m_list.limit) m_cutoff = StartOfDay(m_now) - static_cast<std::time_t>(*m_list.limit) * kDay;
    if (m_list.purgeMacro) {
        const std::string value = m_fill.macros.Value(*m_list.purgeMacro).value_or("");
        std::optional<std::time_t> purge;
        // Sixteen characters are read as a full "MM/DD/YYYY HH:MM", ten as a date at 23:59. Any
        // other value, or an unreadable one, gives now + 3650 days + 23:59.
        if (value.size() == 16) purge = PurgeTime(value, 0);
        else if (value.size() == 10) purge = PurgeTime(value + " 23:59", 0);
        m_newPurge = purge ? *purge : m_now + 3650 * kDay + 23 * 3600 + 59 * 60;
    }
    if (m_list.sortMacro) m_newSort = m_fill.macros.Value(*m_list.sortMacro).value_or("");
}

// The live entries and those of the story's slug, before anything is
// written; the template goes back to where it was.
Status ListRun::CountEntries() {
    const int64_t start = m_template.GetPosition();
    for (;;) {
        Chunk chunk;
        if (Status peeked = PeekChunk(chunk); !peeked.ok()) return peeked;
        if (Status read = ReadChunk(chunk, nullptr); !read.ok()) return read;
        if (chunk.isEnd) break;
        // Expiry and slug match are counted independently, so one entry may add to both counts.
        if (!Expired(chunk.header)) ++m_live;
        if (chunk.header.matches) ++m_matches;
    }
    // Going back lets Fill read the same entries again from the start of the list.
    m_template.Seek(start, CFileString::seekBegin);
    return Status::OK();
}

// What comes next: an entry (with its header) or the end of the list.  The
// template goes back to where it was.
Status ListRun::PeekChunk(Chunk& chunk) {
    const int64_t start = m_template.GetPosition();
    std::vector<std::string> lines;
    const Status read = ReadChunk(chunk, &lines);
    m_template.Seek(start, CFileString::seekBegin);
    // The header is parsed only when the chunk was read without error.
    if (read.ok()) chunk.header = ReadHeader(lines);
    return read;
}

// The lines of the next chunk, its closing End Ordered Entry line included
// (an End Ordered List line, or the end of the template, ends the list and
// is not among them).
Status ListRun::ReadChunk(Chunk& chunk, std::vector<std::string>* lines) {
    for (std::string line; m_template.ReadLine(line);) {
        bool endsList = false, endsEntry = false;
        // The list end is checked first, so the End Ordered List line ends the list and is never
        // taken into an entry.
        if (Status checked = CheckControlLine(line, kEndList, endsList); !checked.ok()) return checked;
        if (endsList) {
            chunk.isEnd = true;
            return Status::OK();
        }
        if (Status checked = CheckControlLine(line, kEndEntry, endsEntry); !checked.ok()) return checked;
        // The End Ordered Entry line is kept with its entry. CountEntries passes no vector and
        // keeps nothing.
        if (lines) lines->push_back(line);
        if (endsEntry) return Status::OK();
    }
    // A template that ends without an End Ordered List line ends the list too.
    chunk.isEnd = true;
    return Status::OK();
}

EntryHeader ListRun::ReadHeader(const std::vector<std::string>& lines) const {
    EntryHeader entry;
    for (const std::string& raw : lines) {
        const std::string_view line = Trimmed(raw);
        // The header is the run of leading lines that begin with the Entry prefix; the first other
        // line ends it.
        if (!StartsWith(line, kEntryPrefix)) break;
        if (StartsWith(line, kDatePrefix)) {
            // A date line of any other length leaves the entry undated. In a date list, an undated
            // entry is dropped, and the new entry goes before it.
            if (line.size() == kDateLineLength) entry.date = ListDate(line, kDatePrefix.size());
        } else if (StartsWith(line, kSlugPrefix)) {
            if (line.size() >= kSlugPrefix.size() + 4)
                entry.slug = std::string(line.substr(kSlugPrefix.size(), line.size() - 4 - kSlugPrefix.size()));
            entry.matches = entry.slug == m_slug;
        } else if (StartsWith(line, kPurgePrefix)) {
            if (line.size() == kPurgeLineLength) entry.purge = PurgeTime(line, kPurgePrefix.size());
        } else if (StartsWith(line, kSortPrefix)) {
            if (line.size() >= kSortPrefix.size() + 4)
                entry.sort = std::string(line.substr(kSortPrefix.size(), line.size() - 4 - kSortPrefix.size()));
        } else {
            break;
        }
    }
    return entry;
}

// A list marker must stand alone on its line.
Status ListRun::CheckControlLine(const std::string& line, std::string_view marker, bool& found) {
    const std::string_view text = Trimmed(line);
    found = false;
    // A marker sharing its line with other text is an error, and the error ends the whole fill.
    if (text.find(marker) == std::string_view::npos) return Status::OK();
    if (text == marker) {
        found = true;
        return Status::OK();
    }
    return Status::InvalidArgument("Ordered List control macro not on it's own line: " + line +
                                   " in text template file " + m_template.GetFilePath() + ".");
}

bool ListRun::NewEntryGoesBefore(const Chunk& chunk) const {
    if (chunk.isEnd) return true;
    const EntryHeader& entry = chunk.header;
    const bool replacing = m_command == kCmdReplace || m_command == kCmdReplaceTextOnly;
    if (m_list.byDate) {
        // Descending, the new entry goes before the first entry dated on or before it, so same-day
        // entries go above older ones; ascending, it goes before the first later one. Replace
        // commands skip the date and are placed at their match.
        if (!replacing && (!entry.date || (m_list.ascending ? m_newDate < *entry.date : m_newDate >= *entry.date)))
            return true;
    } else if (m_list.sortMacro) {
        // With equal keys, the new entry goes after the existing ones, because only a strict order
        // places it.
        const int order = CompareIgnoringCase(m_newSort, entry.sort);
        if (m_list.ascending ? order < 0 : order > 0) return true;
    } else {
        const int fixed = m_fill.story.options.orderedEntry;
        if (fixed != 0) {
            // The story's fixed place is taken when the walk reaches it; a shorter list takes the
            // entry at its end.
            if (m_position == fixed) return true;
        } else if (m_list.ascending ? (m_list.limit && m_position == *m_list.limit)
                                    : ((m_command == kCmdAdd || m_command == kCmdAddUnique) && m_position == 1)) {
            return true;
        }
    }
    // Replace commands take the matching entry's place; with no match, the new entry goes at the
    // end.
    return replacing && entry.matches;
}

bool ListRun::Dropped(const EntryHeader& entry) const {
    // A story may be listed more than once (published twice): Add Unique,
    // Replace and Delete leave none of its earlier entries behind.
    if (entry.matches && (m_command == kCmdAddUnique || m_command == kCmdDelete || m_command == kCmdReplace ||
                          m_command == kCmdReplaceTextOnly))
        return true;
    if (Expired(entry)) return true;
    // In a date list the limit is an age in days: undated entries and entries older than the
    // cutoff go.
    if (m_list.byDate) return !entry.date || (m_list.limit && *entry.date < m_cutoff);
    if (!m_list.limit) return false;
    const int limit = *m_list.limit;
    // m_position is the place the entry would take, so entries beyond the limit go.
    if (m_position > limit) return true;
    // Only ascending lists make room before the new entry is placed, and they do it by dropping
    // their first entries.
    if (m_placed || !m_list.ascending) return false;
    // Example: limit 5 and 5 live entries. The first entry is dropped, making the projected size
    // 4, and entries 2 to 5 are kept. The new entry then lands at the end as the fifth.
    if (m_command == kCmdAdd) return m_projected >= limit;
    // Add Unique leaves out the story's own entries from the count, because Dropped removes those
    // anyway.
    if (m_command == kCmdAddUnique) return m_projected - m_matches >= limit;
    // Other commands drop only while the list would exceed the limit.
    return m_projected > limit;
}

Status ListRun::WriteNewEntry() {
    PageOutput& out = m_fill.output;
    // The header lines are written in the form ReadHeader reads back: the date without a time, the
    // purge time with one.
    out.WriteLine(std::string(kDatePrefix) + Format(m_newDate, false) + " -->");
    out.WriteLine(std::string(kSlugPrefix) + m_slug + " -->");
    if (m_list.purgeMacro) out.WriteLine(std::string(kPurgePrefix) + Format(m_newPurge, true) + " -->");
    if (m_list.sortMacro) out.WriteLine(std::string(kSortPrefix) + PageValue(m_newSort) + " -->");
    // The copies noted before this entry are counted, so EntryLinkLines writes only the links made
    // while this entry was filled.
    const size_t linkedBefore = m_fill.references.LinkedCopies().size();
    if (Status filled = m_entries.FillTemplate(m_fill, m_list.entryTemplate, m_list.entryLinkTemplate); !filled.ok())
        return filled;
    for (const std::string& line : EntryLinkLines(m_fill, linkedBefore)) out.WriteLine(line);
    out.WriteLine(kEndEntry);
    ++m_position;
    ++m_projected;
    return Status::OK();
}

// A dropped entry is said, and the files its links were written for (the
// noted copies it names in brackets, EntryLinks.h) go once the new page is
// in place.
void ListRun::DropEntry(const EntryHeader& entry, const std::vector<std::string>& lines) {
    m_fill.reports.Log("Deleting Ordered List Entry for Slug: " + entry.slug + ".");
    // Under dontPurgeOldLinkedFiles the depth passed is 0 instead of kPurgeLinkDepth.
    const int depth = m_fill.story.options.dontPurgeOldLinkedFiles ? 0 : OrderedList::kPurgeLinkDepth;
    // Without a purger, the entry is still logged and left out of the output, but none of its
    // files are queued.
    if (LinkedFilePurger* const dropped = m_fill.droppedLinks) {
        for (const std::string& name : EntryLinkedFiles(lines)) dropped->PurgeLinkedFile(m_fill, name, depth);
    }
    // Lowering the projected size lets later early-drop checks in Dropped see the room this drop
    // made.
    --m_projected;
}

}  // namespace

Status OrderedList::WriteOrderedList(TemplateFill& fill, CFileString& templateFile, std::string_view markerName,
                                     TemplateFiller& entries) {
    // The opening marker is echoed as written, so the next fill of this page finds the list again.
    fill.output.WriteLine(MarkerText(markerName));
    // The clock is read once, so one instant dates the new entry, the cutoff and every expiry
    // test.
    return ListRun(fill, templateFile, entries, markerName, m_clock.NowSeconds()).Fill();
}

}  // namespace pv
