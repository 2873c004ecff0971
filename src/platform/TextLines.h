#pragma once
// Text held in memory taken apart into its lines, whichever line end the
// writer used ("\r\n" or "\n").
#include <string>
#include <string_view>
#include <vector>

namespace pv::platform {

// The lines of text without their ends.  Text that ends in a line end has no
// empty last line; a last line without an end is a line all the same.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace pv::platform
