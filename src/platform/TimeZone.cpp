/*
 * Points an unset TZ at /etc/localtime, then loads the zone once.
 */
#include "platform/TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace pv::platform {

void ReadTimeZoneOnce() {
    if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

}  // namespace pv::platform
