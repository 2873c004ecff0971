/*
 * Tests the GUID and random-hex helpers. It checks that GuidText forces the version and variant
 * bits into fixed bytes, and that NewGuidText yields well-formed version-4 text with no repeats
 * over a thousand calls. It also checks that NewRandomHex returns the number of lower-case digits
 * asked for, capped at 32.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/Guid.h"

namespace pv::platform {
namespace {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx": lower-case hex digits, version 4,
// y one of 8, 9, a, b.
bool IsVersionFourGuid(const std::string& text) {
    // Position 14 holds the version digit and position 19 the variant digit. Checking both, and
    // the length, first lets the loop below look only at dashes and hex digits.
    if (text.size() != 36 || text[14] != '4' || std::string_view("89ab").find(text[19]) == std::string_view::npos)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f');
        // A dash must stand exactly at positions 8, 13, 18 and 23, and a hex digit everywhere
        // else, so a moved dash or an upper-case digit fails the check.
        if (dash ? text[i] != '-' : !hex) return false;
    }
    return true;
}


TEST(Guid, TextFormSetsVersionAndVariant) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xf0 + i);
    // Byte 6 (0xf6) keeps its low nibble under version 4, giving 0x46. Byte 8 (0xf8) keeps its low
    // six bits under the 10 variant bits, giving 0xb8.
    EXPECT_EQ(GuidText(bytes), "f0f1f2f3-f4f5-46f7-b8f9-fafbfcfdfeff");
    bytes.fill(0);
    EXPECT_EQ(GuidText(bytes), "00000000-0000-4000-8000-000000000000");
    EXPECT_TRUE(IsVersionFourGuid(GuidText(bytes)));
    EXPECT_FALSE(IsVersionFourGuid("00000000-0000-3000-8000-000000000000"));
    EXPECT_FALSE(IsVersionFourGuid("00000000-0000-4000-c000-000000000000"));
    // The lengths still add up to 36, but the first dash sits one place early.
    EXPECT_FALSE(IsVersionFourGuid("0000000-00000-4000-8000-000000000000"));
    EXPECT_FALSE(IsVersionFourGuid("00000000-0000-4000-8000-00000000000A"));
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string guid = NewGuidText();
        ASSERT_TRUE(IsVersionFourGuid(guid)) << guid;
        seen.insert(guid);
    }
    // A thousand distinct texts out of a thousand calls shows the values are not repeated.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Guid, RandomHexHasTheDigitsAskedForAndRepeatsNot) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string digits = NewRandomHex(12);
        ASSERT_EQ(digits.size(), 12u);
        ASSERT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
        seen.insert(digits);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // Forty digits are asked for but only 32 come back, so the length is capped.
    EXPECT_EQ(NewRandomHex(40).size(), 32u);
}

}  // namespace
}  // namespace pv::platform
