// HomeInfo: usage reports of the main window, its menus, remote
// configuration, and a generic reporter for other screens. Page "Home"
// unless an operation takes the page.
//
// Every operation builds one report and hands it to TwkInfoLog, which returns
// at once (the report leaves from the background queue). Nothing is returned
// and no failure reaches the caller. Any thread.
#pragma once

#include <optional>
#include <string>

class HomeInfo {
 public:
  // The text is the whole attribute, unchanged ("external disk", …).
  static void sendClickDiskItem(const std::string& text);
  static void sendClickTabClone();
  static void sendClickTabInstallerCreator();
  static void sendClickTabSpeedTest();
  static void sendClickMenuItem(const std::string& title);
  static void sendClickDoubleClickDiskBar(const std::string& text);
  static void sendClickConvertToGPT(const std::string& disk);
  static void sendClickSpeedTestButton(const std::string& volume);
  static void sendClickJumpToResizeUI(const std::string& disk);
  // An absent error is reported as "Unknown error".
  static void sendResultRemoteConfigInit(bool success, const std::optional<std::string>& error);
  static void sendResultRemoteConfigFetch(bool success, const std::optional<std::string>& error);
  static void sendClickSpeed(const std::string& volume);
  static void sendHomeInfo(const std::string& activity, const std::string& attribute);
  static void sendClickMenuInfo(const std::string& item);
  static void sendResultFormatInfo(bool success, const std::string& fileSystem, const std::string& msg,
                                   const std::string& timeUsed);
  static void sendResultMenuInfo(const std::string& activity, bool success, const std::string& msg);
  static void sendClickDiskSpeed(const std::string& volume);
  static void sendClickDiskHealth(const std::string& volume, const std::string& status);
  static void sendInfo(const std::string& page, const std::string& activity, const std::string& attribute);

 private:
  static void sendResultRemoteConfig(const char* activity, bool success, const std::optional<std::string>& error);
};
