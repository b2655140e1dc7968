// Paths: the macOS folders the application names, mapped onto this machine.
//
// Nothing here ever points at the host's system files. Mapping:
//   consoleUserHome()      $VOLCRAFT_HOME, else $HOME
//   logsFolder()           (~/Library/Logs)                 $XDG_STATE_HOME/volcraft/Logs
//   preferencesFolder()    (~/Library/Preferences)          $XDG_CONFIG_HOME/volcraft/Preferences
//   applicationSupport()   (~/Library/Application Support)  $XDG_DATA_HOME/volcraft/Application Support
//   launchAgentsFolder()   (~/Library/LaunchAgents)         $XDG_CONFIG_HOME/volcraft/LaunchAgents
//   autostartFolder()      (where a session finds its login items) $XDG_CONFIG_HOME/autostart
//   downloadsFolder()      (~/Downloads)                    $XDG_DOWNLOAD_DIR, else home/Downloads
//   volumesFolder()        (/Volumes)                       <macsim machine>/Volumes
//   machineUserHome()      (the home on the start-up volume) <macsim machine>/Users/<home's name>
//   applicationsFolder()   (/Applications)                  <macsim machine>/Applications
//   hostsFile()            (/etc/hosts)                     <macsim machine>/etc/hosts
//   extensionsFolder()     (/Library/Extensions)            <macsim machine>/Library/Extensions
//   temporaryFolder()      $TMPDIR, else /tmp; always ends in '/'
// The XDG variables default to home/.local/state, home/.config and
// home/.local/share, where home is consoleUserHome(). The macsim machine is
// $MACSIM_ROOT, else $XDG_DATA_HOME/volcraft/macsim.
//
// Every call reads the environment afresh, so a test can point it elsewhere.
// Folders are not created here; callers create what they write into.
#pragma once

#include <string>

namespace vc::Paths {

std::string consoleUserHome();
std::string logsFolder();
std::string preferencesFolder();
std::string applicationSupport();
std::string launchAgentsFolder();
std::string autostartFolder();
std::string downloadsFolder();
std::string volumesFolder();
std::string machineUserHome();
std::string applicationsFolder();
std::string hostsFile();
std::string extensionsFolder();
std::string temporaryFolder();
std::string macsimRoot();

// `hostPath` as the simulated Mac names it, for what the screens show: a
// path inside the machine folder loses that folder ("<machine>/Volumes/A"
// is "/Volumes/A", the machine folder itself is "/"); any other path comes
// back as it is. Files are still reached by their host path.
std::string macPathOf(const std::string& hostPath);

// Creates `path` and its parents (mode 0755). False when it cannot.
bool makeFolders(const std::string& path);

}  // namespace vc::Paths
