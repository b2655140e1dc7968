/*
 * Reads and writes the three settings through Defaults and carries out their side effects. The
 * login item is reached through three replaceable functions, so the logic does not depend on the
 * real system. The report reads the store again rather than taking values from the caller.
 */
#include "ViewController/Setting/SettingsModel.h"

#include <sys/stat.h>

#include "Shared/Defaults.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "LogicalLayer/InfoLogModule/SettingsInfo.h"

SettingsModel::LoginItems SettingsModel::LoginItems::system() {
  return {[] { return TwkCoreService::addAppToLoginItems(); }, [] { return TwkCoreService::removeAppFromLoginItems(); },
          [] {
            struct stat st {};
            return ::stat(TwkCoreService::loginItemPath().c_str(), &st) == 0;
          }};
}

SettingsModel::SettingsModel(Defaults& defaults, LoginItems loginItems, std::function<void(bool)> setStatusbar)
    : defaults_(defaults), loginItems_(std::move(loginItems)), setStatusbar_(std::move(setStatusbar)) {}

SettingsModel::Values SettingsModel::values() const {
  return {defaults_.get(DefaultsKeys::startupAtLogin), defaults_.get(DefaultsKeys::showMenuBarIcon),
          defaults_.get(DefaultsKeys::autoCheckUpdate)};
}

// The results of add() and remove() are ignored; exists() alone decides. Asked for on with no item
// there afterwards, it stores false and returns kAddFailed; asked for off with none there, it
// succeeds.
SettingsModel::LoginResult SettingsModel::setStartupAtLogin(bool on) {
  if (on) {
    loginItems_.add();
  } else {
    loginItems_.remove();  // also false when there was none: not a failure
  }
  LoginResult result;
  result.on = loginItems_.exists();
  defaults_.set(DefaultsKeys::startupAtLogin, result.on);
  if (result.on != on) result.failure = QString::fromLatin1(on ? kAddFailed : kRemoveFailed);
  return result;
}

void SettingsModel::setShowMenuBarIcon(bool on) {
  defaults_.set(DefaultsKeys::showMenuBarIcon, on);
  // An empty function is allowed: the value is stored and nothing else happens.
  if (setStatusbar_) setStatusbar_(on);
}

void SettingsModel::setAutoCheckUpdate(bool on) { defaults_.set(DefaultsKeys::autoCheckUpdate, on); }

void SettingsModel::sendSaveReport() const {
  const Values v = values();
  SettingsInfo::sendClickSaveSettings(v.startupAtLogin, v.showMenuBarIcon, v.autoCheckUpdate);
}
