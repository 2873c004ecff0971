#pragma once
// The files the links of an ordered-list entry (or of a replaced region)
// were written for, noted in the entry itself, so that the entry takes only
// those with it when it is let go.  After the entry's content, before its
// end marker, one line for each file copied for a link the entry's link
// templates wrote that lies in the storage folder:
//
//   <!--Quillmark Entry Linked 00041_cut.wav -->
//
// A dropped entry's files are the noted ones that the entry also names in
// brackets ("[00041_cut.wav]", the form a link template writes for the
// purge): a bracketed name that came from a macro value (a writer
// "[victim2.txt]") is never among the noted files, and an entry that notes
// none takes none with it.  Only the engine writes these lines: a value
// from a story can never hold a marker (PageValue).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "publish/TemplateBlocks.h"

namespace pv {

// The lines that note the copies linked since `mark` (an index into
// StoryReferences::LinkedCopies), each once, in the order linked.
std::vector<std::string> EntryLinkLines(const TemplateFill& fill, size_t mark);

// The files a dropped entry takes with it, as names relative to the storage
// folder, from the entry's lines.
std::vector<std::string> EntryLinkedFiles(const std::vector<std::string>& lines);

// Whether the line is one that notes a copy.
bool IsEntryLinkLine(std::string_view line);

}  // namespace pv
