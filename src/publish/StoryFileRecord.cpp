/*
 * Clears the record at two depths: everything for a new file, or only the alias options and
 * template state before each alias.
 */
#include "publish/StoryFileRecord.h"

namespace pv {

void StoryFileRecord::Reset() {
    work = WorkValues{};
    fileOptions = FileOptions{};
    ResetOptions();
}

void StoryFileRecord::ResetOptions() {
    options = AliasOptions{};
    templateState = TemplateState{};
}

}  // namespace pv
