#pragma once
// The local time zone, read once for the whole run.  Without TZ in the
// environment the C library looks at /etc/localtime again at every
// conversion of a date to a time (mktime, many times per published story);
// naming that file in TZ lets it read the zone once and keep it.
namespace pv::platform {

// Call first thing, before any thread starts.  A TZ already set is kept.
void ReadTimeZoneOnce();

}  // namespace pv::platform
