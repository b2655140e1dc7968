// The Settings window: each check box applied at once, the login item
// stored as what happened, OK and the close button sending one report.
#include <gtest/gtest.h>

#include <filesystem>

#include "Shared/Defaults.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/Paths.h"
#include "View/HighLightButton.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Setting/SettingViewController.h"
#include "ViewController/Support/DialogTestSupport.h"

namespace {

// The order of the members is needed: defaults refers to store, the model built for vc takes
// defaults, and window takes vc. Moving one above what it uses would pass on something not yet
// constructed.
struct SettingsWindow {
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  std::vector<bool> statusbar;
  SettingViewController* vc;
  DialogWindowController window;

  // The status bar callback captures this, so the struct has to stay where it was built. Each test
  // makes it as a local and never copies or moves it.
  explicit SettingsWindow(SettingsModel::LoginItems items)
      : vc(new SettingViewController(std::make_unique<SettingsModel>(defaults, std::move(items),
                                                                     [this](bool on) { statusbar.push_back(on); }))),
        window(DialogWindowController::Kind::closable, DialogWindowController::Level::normal, vc, true) {
    window.showAtCenter();
  }
};

// Where a desktop session looks for what to start at login.
std::string loginItemPath() { return vc::Paths::autostartFolder() + "/com.tarnwick.Volcraft.autoloader.desktop"; }

}  // namespace

TEST(SettingsWindow, LaunchAtLoginWritesAndRemovesTheRealLoginItem) {
  SettingsWindow w(SettingsModel::LoginItems::system());
  // A login item left by an earlier run is removed first, so the file found after the click must
  // have been written by it. Removing a file that is not there is no error.
  std::filesystem::remove(loginItemPath());
  w.vc->startupAtLoginButton()->click();
  EXPECT_TRUE(std::filesystem::exists(loginItemPath()));
  EXPECT_TRUE(w.defaults.get(DefaultsKeys::startupAtLogin));
  EXPECT_FALSE(w.vc->loginFailureLabel()->isVisible());
  w.vc->startupAtLoginButton()->click();
  EXPECT_FALSE(std::filesystem::exists(loginItemPath()));
  EXPECT_FALSE(w.defaults.get(DefaultsKeys::startupAtLogin));
}

TEST(SettingsWindow, ALoginItemThatFailedIsStoredAsWhatHappenedAndShown) {
  bool present = false;
  // Both operations report failure and the third function answers from present. The test can thus
  // change what is really there without any operation having worked.
  SettingsWindow w({[] { return false; }, [] { return false; }, [&present] { return present; }});
  w.vc->startupAtLoginButton()->click();
  EXPECT_FALSE(w.vc->startupAtLoginButton()->isChecked());
  EXPECT_FALSE(w.defaults.get(DefaultsKeys::startupAtLogin));
  EXPECT_TRUE(w.vc->loginFailureLabel()->isVisible());
  EXPECT_EQ(w.vc->loginFailureLabel()->text(), SettingsModel::kAddFailed);

  // An item that cannot be removed stays on, and says so.
  present = true;
  // The store is changed behind the window's back, so changeTextDisplay() is called before the
  // click, which has to count as a removal and not as another attempt to add.
  w.defaults.set(DefaultsKeys::startupAtLogin, true);
  w.vc->changeTextDisplay();
  w.vc->startupAtLoginButton()->click();
  EXPECT_TRUE(w.vc->startupAtLoginButton()->isChecked());
  EXPECT_TRUE(w.defaults.get(DefaultsKeys::startupAtLogin));
  EXPECT_EQ(w.vc->loginFailureLabel()->text(), SettingsModel::kRemoveFailed);
}

TEST(SettingsWindow, BoxesApplyAtOnceAndOkOrCloseSendTheStoredValues) {
  vctest::ReportCapture reports;
  SettingsWindow w({[] { return true; }, [] { return true; }, [] { return false; }});
  EXPECT_TRUE(w.vc->showMenuBarButton()->isChecked());
  // Two clicks, off and on again, must reach the callback as false and then true, before OK is
  // pressed. The box is then back where it began.
  w.vc->showMenuBarButton()->click();
  w.vc->showMenuBarButton()->click();
  EXPECT_EQ(w.statusbar, (std::vector<bool>{false, true}));
  w.vc->autoCheckUpdate()->click();
  EXPECT_FALSE(w.defaults.get(DefaultsKeys::autoCheckUpdate));
  vc::kit::Simulate::click(w.vc->okButton());
  EXPECT_FALSE(w.window.isVisible());
  // The attribute of OK's report is kept for comparison. No setting changes between here and the
  // close button, so the second report must carry the same values.
  auto attribute = vctest::ReportCapture::attribute(reports.only());
  w.window.showAtCenter();
  EXPECT_FALSE(w.vc->autoCheckUpdate()->isChecked());  // reopened: the stored values
  w.window.close();  // the close button sends the same report
  EXPECT_FALSE(w.window.isVisible());
  EXPECT_EQ(vctest::ReportCapture::attribute(reports.only()), attribute);
  EXPECT_EQ(w.vc->okButton()->customTitle(), "OK");
}
