/*
 * Reads the settings file under the working folder in three separate batches; each makes a
 * ProfileBatch and a SettingsReader over the same file and passes them to the matching free read
 * function. The startup step also fills options from the command line and the working folder.
 */
#include "app/SettingsLoader.h"

#include "app/GlobalKeys.h"
#include "config/ProfileFile.h"
#include "config/SettingsReads.h"
#include "platform/FileSystem.h"
#include "transport/PathJoin.h"

namespace pv {

SettingsLoader::SettingsLoader(const StartupOptions& startup, CIni& ini, Reporter& reporter)
    : m_startup(startup),
      m_ini(ini),
      m_reporter(reporter),
      m_file(SettingsFileOf(startup)) {}

std::string SettingsLoader::SettingsFileOf(const StartupOptions& startup) {
    return JoinPath(startup.workingFolder, "Pressvane\\Pressvane.ini");
}

void SettingsLoader::ReadStartupKeys(ServiceOptions& options) {
    // A new installation has no settings folder yet; without it no key could
    // be written back and the file would never list the keys.
    m_ini.Files().Host().MakeDirs(JoinPath(m_startup.workingFolder, "Pressvane"));
    // The batch is declared before the reader and lives until the function returns, so it spans
    // every read made through it.
    ProfileBatch batch(m_ini.Files(), m_file);
    SettingsReader reads(m_ini.Files(), m_file);
    pv::ReadStartupKeys(reads, m_reporter, options);
    // These fields are assigned after the reads, so their final values come from the working
    // folder and the startup options, whatever the read stored.
    options.status.statusLogFolder = JoinPath(m_startup.workingFolder, "Pressvane\\INLOG\\");
    options.audio.workingFolder = m_startup.workingFolder;
    options.audio.settingsFile = m_file;
    options.audio.settingsFiles = &m_ini.Files();
    options.lock.deleteOneInUse = m_startup.deleteOneInUse;
}

void SettingsLoader::ReadMainKeys(ServiceOptions& options, RouteList& routes) {
    ProfileBatch batch(m_ini.Files(), m_file);
    SettingsReader reads(m_ini.Files(), m_file);
    pv::ReadMainKeys(reads, m_ini, m_reporter, m_startup, options, routes);
}

void SettingsLoader::ReadLaterKeys(ServiceOptions& options) {
    ProfileBatch batch(m_ini.Files(), m_file);
    SettingsReader reads(m_ini.Files(), m_file);
    pv::ReadLaterKeys(reads, m_startup.workingFolder, options);
}

}  // namespace pv
