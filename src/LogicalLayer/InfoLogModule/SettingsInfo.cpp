/*
 * Reports the opening of the settings window and the choices saved in it, each as one record
 * handed to TwkInfoLog. No state is kept between calls.
 */
#include "LogicalLayer/InfoLogModule/SettingsInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

void SettingsInfo::sendInfoSettingsAppear() { TwkInfoLog::sendAliyunLog("Settings", "Info_SettingsAppear", "", ""); }

// Sends the three switches together, as text made by trueFalse(), so one record shows the whole
// saved state and not just what changed.
void SettingsInfo::sendClickSaveSettings(bool startupAtLogin, bool showMenuBarIcon, bool checkUpdates) {
  const std::string attribute = ReportAttribute()
                                    .set("startup_at_login", ReportAttribute::trueFalse(startupAtLogin))
                                    .set("show_menu_bar_icon", ReportAttribute::trueFalse(showMenuBarIcon))
                                    .set("check_updates", ReportAttribute::trueFalse(checkUpdates))
                                    .text();
  TwkInfoLog::sendAliyunLog("Settings", "Click_SaveSettings", attribute, "");
}
