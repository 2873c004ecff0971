/*
 * Checks that SplitLines ends lines at CRLF or LF, and at a CR only when it is the last character,
 * and never adds an empty line after a final line end.
 */
#include "platform/TextLines.h"

#include <gtest/gtest.h>

namespace pv::platform {
namespace {

TEST(TextLines, SplitsAtEitherLineEndWithoutATrailingEmptyLine) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"\r\n\nx\r", {"", "", "x"}},
        {"a\rb\n", {"a\rb"}},  // a lone CR inside a line is text
    };
    // An empty text gives no lines at all, not one empty line.
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace pv::platform
