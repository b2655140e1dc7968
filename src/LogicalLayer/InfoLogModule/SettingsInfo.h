// SettingsInfo: usage reports of the settings window (page "Settings").
// Same contract as HomeInfo.
#pragma once

class SettingsInfo {
 public:
  static void sendInfoSettingsAppear();
  static void sendClickSaveSettings(bool startupAtLogin, bool showMenuBarIcon, bool checkUpdates);
};
