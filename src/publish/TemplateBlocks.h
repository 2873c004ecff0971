#pragma once
// The blocks a text template hands to other components, and what they all
// work on.  The template engine owns the filling; the blocks write into the
// same output and may fill further templates through the TemplateFiller.
#include <string>
#include <string_view>
#include <variant>

#include "config/DirOptions.h"
#include "platform/Status.h"
#include "publish/MacroExpander.h"
#include "publish/PageOutput.h"
#include "publish/StoryFileRecord.h"
#include "publish/StoryReports.h"
#include "transport/FileString.h"
#include "transport/Location.h"

namespace pv {

class LinkedFilePurger;
class StoryReferences;
class StoryTextBlocks;

// One filling of a template into one page, with everything the markers may
// reach.  Nested templates (replaced regions, list entries) share it.
struct TemplateFill {
    const CDirOptions& route;
    StoryFileRecord& story;  // alias options and the template state
    const MacroExpander& macros;
    CFileString& storyText;  // the open story text
    PageOutput& output;
    StoryReports& reports;
    // The files the story's references name (StoryReferences.h): what the
    // links show, and what they transfer on the way.
    StoryReferences& references;
    // Where the files that dropped page content linked to are noted (a
    // replaced region rebuilt, an ordered-list entry let go): the
    // publication removes them once its new page is in place.  None: they
    // are left alone.
    LinkedFilePurger* droppedLinks = nullptr;
};

// The text template a fill starts from: a name by the template folder rule
// (as the alias or an including template names it), or a place known
// already (a page that is its own template).
using TextTemplate = std::variant<std::string, Location>;

class TemplateFiller {
public:
    virtual ~TemplateFiller() = default;
    // Fills the text template (with its link template for the story's
    // references) into fill.output; the names follow the template folder
    // rule.  A failure that stops the fill comes back in the words of its
    // fatal report, for the publish driver to write.
    virtual Status FillTemplate(TemplateFill& fill, const TextTemplate& textTemplate,
                                const std::string& linkTemplate) = 0;
};

// A "Begin Ordered List" region.  Called with the template just after the
// line of the Begin marker; leaves it just after the line
// "<!--Quillmark End Ordered List -->" (or at its end).  Writes the Begin
// marker and its line end, the entries, and the End marker without a line
// end (the engine ends that line).
class OrderedListWriter {
public:
    virtual ~OrderedListWriter() = default;
    virtual Status WriteOrderedList(TemplateFill& fill, CFileString& templateFile, std::string_view markerName,
                                    TemplateFiller& entries) = 0;
};

// Removes a file that old page content linked to (a "[name]" line of a
// replaced region) from the storage folder, following what it links to up
// to `depth` levels.
class LinkedFilePurger {
public:
    virtual ~LinkedFilePurger() = default;
    virtual void PurgeLinkedFile(TemplateFill& fill, const std::string& name, int depth) = 0;
};

// The components the engine hands blocks to.
struct TemplateBlocks {
    StoryTextBlocks& storyText;  // the "TextFile" and "Story" blocks (StoryTextBlocks.h)
    OrderedListWriter& orderedLists;
};

}  // namespace pv
