/*
 * Tracks a template's If, Else and EndIf markers on the story record's template state. If pushes
 * the current suppression flag and sets a new one from its macro's value, Else flips the flag, and
 * EndIf pops the saved flag back. ExpandMacro is the entry point: conditional markers and any name
 * met while output is suppressed give an empty value, and other names give the expander's value.
 */
#include "publish/ConditionalSections.h"

#include "platform/Wildcard.h"
#include "publish/TemplateMarker.h"

namespace pv {

namespace {
constexpr std::string_view kIf = "If ";
}

ConditionalSections::ConditionalSections(StoryFileRecord::TemplateState& state) : m_state(state) {}

Status ConditionalSections::ExpandMacro(std::string_view name, const MacroExpander& macros,
                                        std::optional<std::string>& value) {
    Status misplaced;
    // The marker is handled before suppression is tested, so conditionals inside an unwritten
    // section still push and pop the stack.
    if (HandleConditional(name, macros, misplaced) || m_state.outputSuppressed) value = std::string();
    else value = macros.Value(name);
    return misplaced;
}

bool ConditionalSections::HandleConditional(std::string_view name, const MacroExpander& macros, Status& misplaced) {
    if (NameStartsWith(name, kIf)) If(name.substr(kIf.size()), macros);
    else if (platform::EqualsIgnoringCase(name, "Else")) misplaced = Else();
    else if (platform::EqualsIgnoringCase(name, "EndIf")) misplaced = EndIf();
    else return false;
    return true;
}

void ConditionalSections::If(std::string_view macroName, const MacroExpander& macros) {
    m_state.conditionStack.push_back(m_state.outputSuppressed);
    const std::optional<std::string> value = macros.Value(macroName);
    // A name with no value leaves the flag as it was, but the push above still lets the matching
    // EndIf pop.
    if (value) m_state.outputSuppressed = value->empty();
}

Status ConditionalSections::Else() {
    // The flip comes before the stack check, so an Else without its If still toggles output.
    m_state.outputSuppressed = !m_state.outputSuppressed;
    if (m_state.conditionStack.empty()) return Status::InvalidArgument("Else macro without If macro.");
    return Status::OK();
}

Status ConditionalSections::EndIf() {
    if (m_state.conditionStack.empty()) {
        // With nothing to pop, output resumes.
        m_state.outputSuppressed = false;
        return Status::InvalidArgument("EndIf macro without If macro.");
    }
    m_state.outputSuppressed = m_state.conditionStack.back();
    m_state.conditionStack.pop_back();
    return Status::OK();
}

}  // namespace pv
