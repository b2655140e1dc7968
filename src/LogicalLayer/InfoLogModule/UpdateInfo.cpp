/*
 * Reports the update check and the buttons of the new-version dialog, each as one record on the
 * page "Update". A check that was made and one that failed share an activity name and differ only
 * in their attributes.
 */
#include "LogicalLayer/InfoLogModule/UpdateInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

void UpdateInfo::sendInfoCheckUpdatesAuto() { TwkInfoLog::sendAliyunLog("Update", "Info_CheckUpdatesAuto", "", ""); }

void UpdateInfo::sendResultCheckUpdate(bool foundNewVersion, const std::string& curVer, const std::string& newVer) {
  const std::string attribute = ReportAttribute()
                                    .set("found_new_version", ReportAttribute::trueFalse(foundNewVersion))
                                    .set("current_version", curVer)
                                    .set("new_version", newVer)
                                    .text();
  TwkInfoLog::sendAliyunLog("Update", "Result_CheckUpdate", attribute, "");
}

// Uses the same activity as sendResultCheckUpdate(), so a reader tells them apart by the keys:
// this one has "check_made" and "reason" but no "found_new_version" or "new_version".
void UpdateInfo::sendResultCheckUpdateFailed(const std::string& curVer, const std::string& reason) {
  const std::string attribute =
      ReportAttribute().set("check_made", "false").set("reason", reason).set("current_version", curVer).text();
  TwkInfoLog::sendAliyunLog("Update", "Result_CheckUpdate", attribute, "");
}

void UpdateInfo::sendClickUpdateNow() { TwkInfoLog::sendAliyunLog("Update", "Click_UpdateNow", "", ""); }
void UpdateInfo::sendClickRemindLater() { TwkInfoLog::sendAliyunLog("Update", "Click_RemindLater", "", ""); }
