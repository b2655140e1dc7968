// The menus' actions and the interface language.
#include <algorithm>

#include "App/AppDelegate.h"
#include "App/BundleInfo.h"
#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LanguageTable.h"
#include "App/MarkerFile.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/Localize.h"
#include "Extension/WindowExtension.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "LogicalLayer/InfoLogModule/SettingsInfo.h"

void AppDelegate::aboutApp() {
  HomeInfo::sendClickMenuItem("About Volcraft");
  showAtCenter(windows_.aboutWindowController());
}

void AppDelegate::updateApp() {
  HomeInfo::sendClickMenuItem("Check for Updates");
  // A check the user asked for must always answer visibly: with this flag false, answerUpdate()
  // also shows the "up to date" and "check failed" windows, which a start-up check keeps to
  // itself.
  setIsStartUpCheckUpdate(false);
  checkUpdate();
}

void AppDelegate::settingApp() {
  showAtCenter(windows_.settingWindowController());
  HomeInfo::sendClickMenuItem("Settings");
  SettingsInfo::sendInfoSettingsAppear();
}

void AppDelegate::quitApp() {
  HomeInfo::sendClickMenuItem("Quit Volcraft");
  // The returned false is ignored, since the quitting itself is done by terminateApp() behind this
  // call.
  applicationShouldTerminate();
}

void AppDelegate::feedback() { showAtCenter(windows_.feedbackWindowController()); }

// Clears all ticks before setting one, so exactly one language is ticked when the menu has items.
// It then retitles the menus and writes the stored code to the marker file, which keeps the file
// in step even if the user never touches the menu.
void AppDelegate::initLanguageMenuItemState() {
  const auto& items = menu_->languageItems();
  for (QAction* item : items) menu_->setState(item, false);
  // The check also protects the remainder below, which would divide by zero for an empty menu.
  if (!items.empty()) {
    const int64_t n = int64_t(items.size());
    // A stored index below 0 is not one the application writes; it ticks from the end.
    const int64_t index = ((env_.defaults->get(DefaultsKeys::currentLanguageIndex) % n) + n) % n;
    // The index is wrapped into 0 to n-1 first. With five items, 7 ticks item 2 and -1 ticks item
    // 4.
    menu_->setState(items[size_t(index)], true);
  }
  changeMainMenuDisplay();
  saveLanguageCodeForLoader(env_.defaults->get(DefaultsKeys::currentLanguageCode));
}

void AppDelegate::changeLanguage(QAction* sender) {
  // Choosing the language that is already ticked does nothing, so no settings are written and no
  // file is touched.
  if (!sender || menu_->state(sender)) return;
  for (QAction* item : menu_->languageItems()) menu_->setState(item, false);
  menu_->setState(sender, true);
  const int tag = MainMenu::tagOf(sender);
  // The tag is used as an index into languageCodes() only after select() has accepted it; on a
  // refusal the marker file keeps its old code.
  if (!InterfaceLanguage::select(tag, *env_.defaults, *env_.center)) return;
  saveLanguageCodeForLoader(languageCodes()[size_t(tag)]);
}

void AppDelegate::languageChanged() { changeMainMenuDisplay(); }

void AppDelegate::changeMainMenuDisplay() {
  // The texts are looked up inside the closure, so they follow the language in force when the main
  // thread runs it, and the widgets are touched on that thread only.
  onMain([this] {
    MainMenu& m = *menu_;
    m.appNameMenu->setTitle(localized("Tarnwick Volcraft"));
    m.appNameMenuItem->setText(localized("Tarnwick Volcraft"));
    m.languageMenu->setTitle(localized("Language"));
    m.languageMenuItem->setText(localized("Language"));
    m.helpMenu->setTitle(localized("Help"));
    m.helpMenuItem->setText(localized("Help"));
    m.aboutAppMenuItem->setText(localized("About Tarnwick Volcraft"));
    m.checkUpdateMenuItem->setText(localized("Check for Updates"));
    m.settingsMenuItem->setText(localized("Settings"));
    m.quitAppMenuItem->setText(localized("Quit Tarnwick Volcraft"));
    m.feedbackMenuItem->setText(localized("Feedback"));
  });
}

// The language may be changed only while nothing depends on it: no task, no alert, no selected
// disk and no space analysis. The flags are read afresh on each call, so it does not matter which
// setting changed. A negative analysis count is taken as 0, so -1 leaves the menu enabled while 1
// disables it.
void AppDelegate::isUserDefaultsChanged() {
  const Defaults& d = *env_.defaults;
  const bool enabled = !d.get(DefaultsKeys::isTasking) && !d.get(DefaultsKeys::isAlertShowing) &&
                       !d.get(DefaultsKeys::isSelectedDisk) &&
                       std::max<int64_t>(d.get(DefaultsKeys::spaceAnalyzingVCNum), 0) == 0;
  enableOrDisableLanguageMenu(enabled);
}

void AppDelegate::enableOrDisableLanguageMenu(bool isEnabel) {
  onMain([this, isEnabel] { menu_->setLanguageItemsEnabled(isEnabel); });
}

void AppDelegate::saveLanguageCodeForLoader(const QString& code) {
  MarkerFile file(appSupportPath());
  // Held from the existence check to the write, because this is a read-change-write of the whole
  // file. aliyunlog_Info_Userinfo() takes the same lock; without it one of the two could overwrite
  // the other's key.
  std::lock_guard writing(MarkerFile::writers());
  if (!file.exists() && !file.createFrom(BundleInfo::infoDictionary(Application::appsVersion()))) return;
  // The whole dictionary is loaded and written back with one key changed, so the other keys
  // survive. If it cannot be read, nothing is written.
  std::optional<vc::PlistValue> dictionary = file.load();
  if (!dictionary) return;
  // The chosen code also when the member is missing or empty (not "en").
  dictionary->set(MarkerFile::kLanguageCode, code.toStdString());
  file.write(*dictionary);
}
