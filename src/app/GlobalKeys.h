#pragma once
// The global keys of the settings file, each read straight into the options
// of the component that acts on it.  The keys are read - and written back -
// in three rounds, in the order operators know from the settings file; a new
// key is one line in its place here.
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ServiceOptions.h"
#include "config/DirOptions.h"
#include "config/Ini.h"
#include "config/SettingsReads.h"
#include "platform/Reporter.h"

namespace pv {

// What the start-up needs first: host paths, window, heartbeat, watchdog.
void ReadStartupKeys(SettingsReader& reads, Reporter& reporter, ServiceOptions& options);
// The global keys of the settings reader and, in their place among them, the
// route list.  Status lines about them go to the reporter as they are read.
void ReadMainKeys(SettingsReader& reads, CIni& ini, Reporter& reporter, const StartupOptions& startup,
                  ServiceOptions& options, RouteList& routes);
// Mail, FTP pacing, cart chunk, stories on hold, publish order, alias retries.
void ReadLaterKeys(SettingsReader& reads, const std::string& workingFolder, ServiceOptions& options);

// The copy path list: first entry, then the text after the first ";" of each
// non-blank line of the list file, with a separator.  False when the list
// file cannot be opened (the first entry is still there).
bool ReadCopyPaths(const platform::HostFiles& files, const std::string& workingFolder, std::vector<std::string>& paths,
                   std::string* listFile);

}  // namespace pv
