#pragma once
// The conditional markers of a template, over the template state kept in
// the story record:
//
//   "If " + macro   the section that follows is written when the macro's
//                   value is not empty (a name that is no macro changes
//                   nothing);
//   "Else"          the other way round;
//   "EndIf"         back to what was in force before the If.
//
// An If decides alone until its EndIf, also inside a section that is not
// written (stations' templates rely on it: an inner If shows its section
// whatever the outer one said, and its Else is the other way round of its
// own If).  While nothing is written, every name counts as a macro with an
// empty value, so blocks and lists there are skipped.  An Else or EndIf
// without its If is a finding the template's filler reports.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Status.h"
#include "publish/MacroExpander.h"
#include "publish/StoryFileRecord.h"

namespace pv {

class ConditionalSections {
public:
    explicit ConditionalSections(StoryFileRecord::TemplateState& state);

    // What a marker name gives as a macro, into value: the conditional
    // forms (which change the state and give an empty value), an empty
    // value for every name while output is suppressed, else the expander's
    // value; nothing when the name is no macro.  Returns a conditional form
    // out of place (an Else or EndIf without its If), for the caller to
    // report.
    Status ExpandMacro(std::string_view name, const MacroExpander& macros, std::optional<std::string>& value);

    bool Suppressed() const { return m_state.outputSuppressed; }

private:
    bool HandleConditional(std::string_view name, const MacroExpander& macros, Status& misplaced);
    void If(std::string_view macroName, const MacroExpander& macros);
    Status Else();
    Status EndIf();

    StoryFileRecord::TemplateState& m_state;
};

}  // namespace pv
