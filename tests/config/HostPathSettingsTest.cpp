/*
 * Checks that ParseDriveMap trims blanks, upper-cases drive letters and skips empty entries, and
 * that it returns each malformed entry in the rejected list, in input order.
 */
#include <gtest/gtest.h>

#include "config/HostPathSettings.h"

namespace pv {
namespace {

TEST(HostPathKeys, DriveMapEntries) {
    std::vector<std::string> rejected;
    const auto drives = ParseDriveMap(" c = /srv/c ; W=/mnt/audio;;bogus;QQ=/x;D=", rejected);
    EXPECT_EQ(drives, (std::map<char, std::string>{{'C', "/srv/c"}, {'W', "/mnt/audio"}}));
    EXPECT_EQ(rejected, (std::vector<std::string>{"bogus", "QQ=/x", "D="}));
}

}  // namespace
}  // namespace pv
