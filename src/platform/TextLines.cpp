/*
 * Splits text at each '\n', removing one '\r' before it.
 */
#include "platform/TextLines.h"

namespace pv::platform {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Past a final '\n', start equals size and the loop stops: "a\n" gives one line, "a\n\nb"
        // three.
        start = end + 1;
    }
    return lines;
}

}  // namespace pv::platform
