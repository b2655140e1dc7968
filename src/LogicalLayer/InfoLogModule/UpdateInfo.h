// UpdateInfo: usage reports of the update check and the new-version dialog
// (page "Update"). Same contract as HomeInfo.
#pragma once

#include <string>

class UpdateInfo {
 public:
  static void sendInfoCheckUpdatesAuto();
  static void sendResultCheckUpdate(bool foundNewVersion, const std::string& curVer, const std::string& newVer);
  // A check that could not be made: "check_made" "false" and the reason, never a version found or not.
  static void sendResultCheckUpdateFailed(const std::string& curVer, const std::string& reason);
  static void sendClickUpdateNow();
  static void sendClickRemindLater();
};
