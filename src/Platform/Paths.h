// Paths: the macOS folders the application names, mapped onto this machine.
//
// Nothing here ever points at the host's system files. Mapping:
//   consoleUserHome()      $VOLCRAFT_HOME, else $HOME
//   logsFolder()           (~/Library/Logs)                 $XDG_STATE_HOME/volcraft/Logs
//   preferencesFolder()    (~/Library/Preferences)          $XDG_CONFIG_HOME/volcraft/Preferences
//   applicationSupport()   (~/Library/Application Support)  $XDG_DATA_HOME/volcraft/Application Support
//   launchAgentsFolder()   (~/Library/LaunchAgents)         $XDG_CONFIG_HOME/volcraft/LaunchAgents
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
std::string downloadsFolder();
std::string volumesFolder();
std::string machineUserHome();
std::string applicationsFolder();
std::string hostsFile();
std::string extensionsFolder();
std::string temporaryFolder();
std::string macsimRoot();

// A path of this machine as the simulated Mac sees it: below the macsim
// machine, the part from the machine's root on ("<machine>/Volumes/KEYS/a"
// is "/Volumes/KEYS/a"; the machine itself is "/"). Any other path is
// returned as it is. For showing paths to the user.
std::string macPath(const std::string& hostPath);

// Creates `path` and its parents (mode 0755). False when it cannot.
bool makeFolders(const std::string& path);

}  // namespace vc::Paths
