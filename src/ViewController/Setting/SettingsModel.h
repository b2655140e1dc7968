// SettingsModel: the three settings of the Settings window, apart from its
// widgets. Each takes effect when it is set: it is stored at once and, for
// the first two, the system is changed at once.
//
// The login item is stored as what happened, not as what was asked: after
// writing or removing it, "startupAtLogin" records whether the item is
// there, and a failure comes back as a text to show.
//
// Threads: main thread.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class Defaults;

class SettingsModel {
 public:
  struct LoginItems {
    std::function<bool()> add;
    std::function<bool()> remove;
    std::function<bool()> exists;
    // The application's own login item (a LaunchAgent property list).
    static LoginItems system();
  };

  struct Values {
    bool startupAtLogin = false;
    bool showMenuBarIcon = true;
    bool autoCheckUpdate = true;
  };

  struct LoginResult {
    bool on = false;                 // what the check box must show now
    std::optional<QString> failure;  // English text, to be localised where shown
  };

  // `setStatusbar` shows or removes the status item (the application shell's).
  SettingsModel(Defaults& defaults, LoginItems loginItems, std::function<void(bool)> setStatusbar);

  Values values() const;
  LoginResult setStartupAtLogin(bool on);
  void setShowMenuBarIcon(bool on);
  void setAutoCheckUpdate(bool on);
  // The report of OK and of the close button, with the stored values.
  void sendSaveReport() const;

  static constexpr const char* kAddFailed = "Volcraft could not be added to the login items.";
  static constexpr const char* kRemoveFailed = "Volcraft could not be removed from the login items.";

 private:
  Defaults& defaults_;
  LoginItems loginItems_;
  std::function<void(bool)> setStatusbar_;
};
