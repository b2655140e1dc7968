// UpdateInfo: usage reports of the update check and the new-version dialog
// (page "Update"). Same contract as HomeInfo.
#pragma once

#include <string>

class UpdateInfo {
 public:
  static void sendInfoCheckUpdatesAuto();
  static void sendResultCheckUpdate(bool foundNewVersion, const std::string& curVer, const std::string& newVer);
  static void sendClickUpdateNow();
  static void sendClickRemindLater();
};
