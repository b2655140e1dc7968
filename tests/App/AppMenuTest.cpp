// The menus: the language switch re-texts what is open, the language menu
// follows the state flags, the loader's language file, and the update check.
#include <thread>

#include "Shared/LanguageTable.h"
#include "App/MarkerFile.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "View/AbilityButton.h"
#include "View/MainWindow.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "View/SideBarOutlineView.h"
#include "AppShellFixture.h"

namespace {

using namespace vctest;

class AppMenu : public AppShellFixture {
 protected:
  void SetUp() override {
    watchFetchAllDisk();
    makeDelegate();
    ASSERT_TRUE(waitForFirstList());
    QTest::qWait(50);  // the queued re-titling has run
  }
  MainMenu& menu() { return delegate->menu(); }
  QAction* language(const QString& code) {
    const auto& codes = languageCodes();
    return menu().languageItems()[size_t(std::find(codes.begin(), codes.end(), code) - codes.begin())];
  }
  std::optional<std::string> loaderLanguage() {
    auto marker = MarkerFile(support()).load();
    return marker ? marker->string(MarkerFile::kLanguageCode) : std::nullopt;
  }
};

TEST_F(AppMenu, SwitchingTheLanguageReTextsTheOpenWindowAtOnce) {
  auto* window = qobject_cast<MainWindowController*>(delegate->mainWindowController());
  ASSERT_TRUE(window);
  MainViewController* main = window->contentViewController();
  EXPECT_EQ(menu().languageMenu->title(), "Language");
  EXPECT_EQ(main->abilitiesLabel()->text(), "Abilities");
  EXPECT_TRUE(menu().state(language("en")));
  EXPECT_EQ(menu().languageItems().size(), 10u);
  for (size_t i = 0; i < menu().languageItems().size(); ++i) EXPECT_EQ(MainMenu::tagOf(menu().languageItems()[i]), int(i));

  std::vector<std::pair<QString, int64_t>> seen;  // what an observer finds when the change is announced
  tokens.push_back(center.addObserver("languageChanged", [&](const vc::Notification&) {
    seen.emplace_back(defaults.get(DefaultsKeys::currentLanguageCode), defaults.get(DefaultsKeys::currentLanguageIndex));
  }));
  language("fr")->trigger();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<QString, int64_t>{"fr", 3}));
  EXPECT_TRUE(menu().state(language("fr")));
  EXPECT_FALSE(menu().state(language("en")));
  EXPECT_TRUE(language("fr")->isChecked());
  EXPECT_EQ(loaderLanguage(), "fr");

  ASSERT_TRUE(QTest::qWaitFor([&] { return menu().languageMenu->title() == "Langue"; }, 2000));
  EXPECT_EQ(menu().quitAppMenuItem->text(), "Quitter Tarnwick Volcraft");
  EXPECT_EQ(main->abilitiesLabel()->text(), "Fonctions");
  EXPECT_EQ(main->cloneButton()->customTitle(), "Cloner");

  // The ticked language again: nothing is written, posted or saved.
  std::filesystem::remove(MarkerFile(support()).path());
  language("fr")->trigger();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(language("fr")->isChecked());
  EXPECT_FALSE(loaderLanguage());
}

TEST_F(AppMenu, TheLanguageMenuIsLockedWhileWorkOrAnAlertIsShown) {
  auto enabled = [&] {
    for (QAction* item : menu().languageItems()) {
      if (!item->isEnabled()) return false;
    }
    return true;
  };
  using Flag = std::function<void(bool)>;
  const std::vector<Flag> flags = {
      [&](bool on) { defaults.set(DefaultsKeys::isTasking, on); },
      [&](bool on) { defaults.set(DefaultsKeys::isAlertShowing, on); },
      [&](bool on) { defaults.set(DefaultsKeys::isSelectedDisk, on); },
      [&](bool on) { defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(on ? 1 : 0)); },
  };
  for (const Flag& flag : flags) {
    flag(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !enabled(); }, 2000));
    EXPECT_FALSE(menu().languageItemsConnected());
    language("de")->trigger();  // a disabled item does nothing
    EXPECT_EQ(defaults.get(DefaultsKeys::currentLanguageCode), "en");
    flag(false);
    ASSERT_TRUE(QTest::qWaitFor(enabled, 2000));
    EXPECT_TRUE(menu().languageItemsConnected());
  }
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(-1));  // counts as none
  QTest::qWait(50);
  EXPECT_TRUE(enabled());
}

// What a person reaches in the window itself: the bar in the title-bar
// area, each menu opened by a click on its title, each item by a click.
class AppMenuInTheWindow : public AppMenu {
 protected:
  void SetUp() override {
    AppMenu::SetUp();
    window = qobject_cast<MainWindow*>(delegate->mainWindowController());
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
  }
  static QAction* titled(const QList<QAction*>& actions, const QString& title) {
    for (QAction* a : actions)
      if (a->text() == title) return a;
    return nullptr;
  }
  // Opens the menu titled `menuTitle` from the bar and clicks `itemTitle`.
  void choose(const QString& menuTitle, const QString& itemTitle) {
    QAction* top = titled(bar->actions(), menuTitle);
    ASSERT_TRUE(top) << menuTitle.toStdString();
    const QRect place = bar->actionGeometry(top);
    ASSERT_FALSE(place.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, place.center());
    QMenu* menu = top->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << menuTitle.toStdString();
    QAction* item = titled(menu->actions(), itemTitle);
    ASSERT_TRUE(item) << itemTitle.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
  }
  bool shown(const char* scene) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(scene) && w->isVisible()) return true;
    return false;
  }
  MainWindow* window = nullptr;
  QMenuBar* bar = nullptr;
};

TEST_F(AppMenuInTheWindow, EveryMenuIsReachedThroughTheBarInTheTitleBarArea) {
  EXPECT_TRUE(bar->isVisible());
  const QRect onWindow(bar->mapTo(window, QPoint(0, 0)), bar->size());
  EXPECT_LE(onWindow.bottom(), MainWindow::kTitleBarHeight);
  EXPECT_TRUE(window->rect().contains(onWindow));
  // Nothing of the window lies over the titles: a click there reaches the bar.
  for (QAction* top : bar->actions()) {
    const QPoint centre = bar->mapTo(window, bar->actionGeometry(top).center());
    EXPECT_EQ(window->childAt(centre), bar) << top->text().toStdString();
  }

  choose("Tarnwick Volcraft", "About Tarnwick Volcraft");
  EXPECT_TRUE(shown("AboutWC"));
  choose("Tarnwick Volcraft", "Settings");
  EXPECT_TRUE(shown("SettingWC"));
  choose("Help", "Feedback");
  EXPECT_TRUE(shown("FeedbackWC"));

  choose("Language", "Deutsch");
  EXPECT_EQ(defaults.get(DefaultsKeys::currentLanguageCode), "de");
  ASSERT_TRUE(QTest::qWaitFor([&] { return titled(bar->actions(), "Sprache") != nullptr; }, 2000));
  choose("Sprache", "English");
  EXPECT_EQ(defaults.get(DefaultsKeys::currentLanguageCode), "en");
  ASSERT_TRUE(QTest::qWaitFor([&] { return titled(bar->actions(), "Language") != nullptr; }, 2000));

  choose("Tarnwick Volcraft", "Quit Tarnwick Volcraft");
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
  EXPECT_EQ(nfs->stops, 1);
}

TEST_F(AppMenuInTheWindow, CtrlQQuitsThroughTheConfirmExitRoad) {
  // While work runs the key only asks.
  defaults.set(DefaultsKeys::isTasking, true);
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmWindow != nullptr; }, 2000));
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(nfs->stops, 0);
  confirmWindow->close();

  defaults.set(DefaultsKeys::isTasking, false);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
  EXPECT_EQ(nfs->stops, 1);
}

// The first-run report's flag is written on a worker while a language choice
// writes the same file on the main thread: neither write may lose the other.
TEST_F(AppMenu, TheFirstRunFlagAndALanguageChoiceNeverLoseEachOther) {
  const MarkerFile marker(support());
  for (int round = 0; round < 60; ++round) {
    vc::PlistValue first;
    first.set(MarkerFile::kIsFirstSetUpRun, true);
    first.set(MarkerFile::kLanguageCode, "en");
    ASSERT_TRUE(marker.write(first));
    std::thread worker([this] { delegate->aliyunlog_Info_Userinfo(); });
    delegate->saveLanguageCodeForLoader("de");
    worker.join();
    const auto after = marker.load();
    ASSERT_TRUE(after);
    ASSERT_EQ(after->string(MarkerFile::kLanguageCode), "de") << "round " << round;
    ASSERT_FALSE(after->boolean(MarkerFile::kIsFirstSetUpRun)) << "round " << round;
  }
}

TEST_F(AppMenu, TheLoaderFileTakesTheChosenLanguage) {
  const MarkerFile marker(support());
  auto write = [&](vc::PlistValue dictionary) { ASSERT_TRUE(marker.write(dictionary)); };
  vc::PlistValue withoutCode;
  withoutCode.set("IsFirstSetUpRun", true);
  withoutCode.set("Other", "kept");

  // Missing, empty and present members all become the chosen code.
  for (const std::optional<std::string>& before : std::vector<std::optional<std::string>>{std::nullopt, "", "ja"}) {
    vc::PlistValue file = withoutCode;
    if (before) file.set(MarkerFile::kLanguageCode, *before);
    write(file);
    delegate->saveLanguageCodeForLoader("pt-PT");
    auto after = marker.load();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string(MarkerFile::kLanguageCode), "pt-PT");
    EXPECT_EQ(after->string("Other"), "kept");
    EXPECT_TRUE(after->boolean("IsFirstSetUpRun"));
  }

  // A file that is not a dictionary is left alone.
  writeFile(marker.path(), "not a property list");
  delegate->saveLanguageCodeForLoader("de");
  EXPECT_EQ(readFile(marker.path()), "not a property list");
}

TEST_F(AppMenu, CheckForUpdatesAlwaysAnswers) {
  auto answered = [&] {
    nlohmann::json attribute;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (const auto& r : reports.take())
            if (r.activity == "Result_CheckUpdate") attribute = ReportCapture::attribute(r);
          return !attribute.is_null();
        },
        10000));
    return attribute;
  };
  auto failedNoticeShown = [&] {
    return QTest::qWaitFor(
        [&] {
          auto& windows = delegate->windows();
          return windows.isMade(WindowControllerRegistry::Entry::updateFaild) &&
                 windows.updateFaildWindowController()->isVisible();
        },
        10000);
  };
  // A check that cannot be made says why, and its report says it was not made.
  for (const bool address : {false, true}) {
    noUpdateAddress = !address;  // with one, the update file cannot be read
    reports.take();
    menu().checkUpdateMenuItem->trigger();
    const nlohmann::json report = answered();
    EXPECT_EQ(report["check_made"], "false") << address;
    EXPECT_FALSE(report.contains("found_new_version")) << address;
    ASSERT_TRUE(failedNoticeShown()) << address;
    EXPECT_EQ(checkFailedReason,
              address ? "The update information could not be read" : "No update address is configured");
    EXPECT_EQ(report["reason"], checkFailedReason);
    delegate->windows().updateFaildWindowController()->close();
  }
  EXPECT_FALSE(delegate->windows().isMade(WindowControllerRegistry::Entry::updateSuccess));
  EXPECT_FALSE(delegate->windows().isMade(WindowControllerRegistry::Entry::update));

  // The same version: the up-to-date window, for the menu only.
  writeFile(tmp / "update.ini", "[VERSION]\nURL=https://example.com/get\nProduct Version=1.0.0\n");
  menu().checkUpdateMenuItem->trigger();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QWidget* w = delegate->windows().isMade(WindowControllerRegistry::Entry::updateSuccess)
                         ? delegate->windows().updateSuccessWindowController()
                         : nullptr;
        return w && w->isVisible();
      },
      10000));
  EXPECT_FALSE(delegate->isStartUpCheckUpdate());

  // A newer version: the new-version dialog with its notes, at most 600 high.
  writeFile(tmp / "update.ini",
            "[VERSION]\nURL=https://example.com/get\nProduct Version=2.0.0\nDescription=\"<p>Faster.</p>\"\n");
  menu().checkUpdateMenuItem->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return newVersion.has_value(); }, 10000));
  EXPECT_EQ(newVersion->versionDesc, "2.0.0");
  EXPECT_EQ(newVersion->downloadURL, "https://example.com/get");
  EXPECT_EQ(newVersion->contentHTML, "<p>Faster.</p>");
  EXPECT_EQ(newVersion->preferredContentSize.width(), 260);
  EXPECT_GT(newVersion->preferredContentSize.height(), 250);
  EXPECT_LE(newVersion->preferredContentSize.height(), 600);
  EXPECT_TRUE(delegate->windows().updateWindowController()->isVisible());
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
}

TEST_F(AppMenu, TheStatusItemFollowsItsSwitchAndBringsTheWindowBack) {
  QWidget* main = delegate->mainWindowController();
  main->close();
  ASSERT_TRUE(statusBar->click());
  EXPECT_TRUE(main->isVisible());

  delegate->setStatusbar(true);
  EXPECT_EQ(statusBar->shownCount(), 1);  // still one item
  delegate->setStatusbar(false);
  EXPECT_EQ(statusBar->shownCount(), 0);
  delegate->setStatusbar(false);
  EXPECT_EQ(statusBar->shownCount(), 0);
  delegate->setStatusbar(true);
  EXPECT_EQ(statusBar->shownCount(), 1);
}

}  // namespace

// While a clone runs the sidebar is covered, work is flagged and sheets come
// and go over the window. Ctrl+Q takes the road of the menu's Quit all the
// time: it asks, with a sheet up, after the sheet and the question have gone
// (no window manager hands the focus back), and with the focus under the
// cover.
TEST_F(AppMenuInTheWindow, WhileWorkRunsCtrlQAsksAsTheMenusQuitDoesAroundSheetsAndTheCover) {
  defaults.set(DefaultsKeys::isTasking, true);
  auto* controller = qobject_cast<MainWindowController*>(delegate->mainWindowController());
  ASSERT_TRUE(controller);
  MainViewController* main = controller->contentViewController();
  auto ctrlQ = [](QWidget* w) { QTest::keyClick(w->windowHandle(), Qt::Key_Q, Qt::ControlModifier); };
  auto asked = [&](const char* road) {
    const bool ok = QTest::qWaitFor([&] { return confirmWindow != nullptr; }, 2000);
    EXPECT_TRUE(ok) << road << " did not ask";
    if (confirmWindow) confirmWindow->close();
    confirmWindow = nullptr;
    QApplication::processEvents();
  };

  choose("Tarnwick Volcraft", "Quit Tarnwick Volcraft");
  asked("the menu's Quit");
  // The question has gone and no window is active now.
  ctrlQ(window);
  asked("Ctrl+Q after the question");

  auto* sheet = new ErrorAlertViewController;
  SheetPresenter::shared().present(sheet, window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  ctrlQ(sheet);
  asked("Ctrl+Q over a sheet");
  SheetPresenter::shared().dismiss(sheet);
  QApplication::processEvents();
  ctrlQ(window);
  asked("Ctrl+Q after the sheet");

  main->sideBarAddMaskView();
  QApplication::processEvents();
  main->sideBarOutlineView()->setFocus();
  ctrlQ(window);
  asked("Ctrl+Q with the focus under the cover");
  main->sideBarRemoveMaskView();
  QApplication::processEvents();

  EXPECT_EQ(quits, 0);
  EXPECT_EQ(nfs->stops, 0);
}
