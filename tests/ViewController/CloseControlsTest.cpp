// Every sheet and dialog window that shows a close control closes with it,
// clicked where a person clicks (through the window, so a part laid over the
// control would take the click), and with Escape. A closable dialog draws
// its close control itself, so it has one without a window manager.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ManualScheduler.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/MainWindow.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/VC/SelectDiskViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"

namespace {

// A click at the centre of `control`, delivered to its window as the
// platform delivers a person's click: the part under the point takes it.
void clickAsAPerson(QWidget* control) {
  QWidget* window = control->window();
  const QPoint at = control->mapTo(window, control->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Whether a click at the control's centre reaches it.
bool reachable(QWidget* control) {
  QWidget* window = control->window();
  QWidget* hit = window->childAt(control->mapTo(window, control->rect().center()));
  return hit == control || (hit && control->isAncestorOf(hit));
}

void pressEscape(QWidget* window) { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }

// Every close button a widget shows.
QList<SystemCloseButton*> closeButtonsOf(QWidget* widget) {
  QList<SystemCloseButton*> out;
  for (SystemCloseButton* b : widget->findChildren<SystemCloseButton*>())
    if (b->isVisibleTo(widget)) out.push_back(b);
  return out;
}

class CloseControls : public ::testing::Test {
 protected:
  CloseControls() : store(nullptr), defaults(store), presenter(defaults) {
    host.resize(900, 700);
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
  }

  // Presents `sheet` on the host window, then closes it by its close
  // control, presents a new one and closes that with Escape.
  void closesBothWays(const std::function<SheetViewController*()>& make, const char* name) {
    SCOPED_TRACE(name);
    for (const bool escape : {false, true}) {
      QPointer<SheetViewController> sheet = make();
      ASSERT_TRUE(sheet);
      const QList<SystemCloseButton*> buttons = closeButtonsOf(sheet);
      ASSERT_EQ(buttons.size(), 1);
      EXPECT_EQ(sheet->closeControl(), buttons.front()) << "a close button the sheet does not know";
      presenter.present(sheet, &host);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
      ASSERT_TRUE(presenter.isShowing(sheet));
      EXPECT_TRUE(reachable(buttons.front())) << "a part lies over the close button";
      if (escape) {
        pressEscape(sheet);
      } else {
        clickAsAPerson(buttons.front());
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !presenter.isShowing(sheet); }, 5000))
          << (escape ? "Escape" : "the close button") << " left the sheet up";
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &host; }, 2000))
          << "the keys went nowhere after the sheet";
      QTest::qWait(10);
    }
  }

  vc::NotificationCenter center;
  vc::UserDefaults store;
  Defaults defaults;
  SheetPresenter presenter;
  vc::kit::ManualScheduler scheduler;
  MainWindow host;
};

TEST_F(CloseControls, EverySheetWithACloseButtonClosesWithItAndWithEscape) {
  closesBothWays(
      [&] {
        DiskHealthEnvironment env;
        env.center = &center;
        env.defaults = &defaults;
        env.presenter = &presenter;
        env.scheduler = &scheduler;
        env.sidebarDisks = [] { return std::vector<UIDiskEntry>{}; };
        return new DiskHealthViewController(env);
      },
      "the disk health sheet");
  // The clone screen takes its picker down when the picker asks.
  vc::ObserverToken owner = center.addObserver(NotificationName::closeSelectDiskVC, [&](const vc::Notification& n) {
    if (const auto* picker = n.get<QPointer<SelectDiskViewController>>(UserInfoKey::selectDiskVCKey))
      presenter.dismiss(picker->data());
  });
  for (const ClickSource source : {ClickSource::cloneDiskSouece, ClickSource::cloneDiskDestination}) {
    closesBothWays(
        [&] {
          CloneScreenEnvironment env;
          env.center = &center;
          env.defaults = &defaults;
          env.presenter = &presenter;
          env.scheduler = &scheduler;
          return new SelectDiskViewController(source, std::nullopt, env);
        },
        "the clone's disk picker");
  }
}

TEST_F(CloseControls, EveryDialogWindowWithACloseControlClosesWithItAndWithEscape) {
  const DialogScenes::Scene scenes[] = {
      DialogScenes::kAbout,          DialogScenes::kSetting,        DialogScenes::kSettingGuide1,
      DialogScenes::kSettingGuide2,  DialogScenes::kUpdate,         DialogScenes::kUpdateSuccess,
      DialogScenes::kUpdateFaild,    DialogScenes::kShutDown,       DialogScenes::kShutDownFailed,       DialogScenes::kEnsureClose,
      DialogScenes::kExtensionConflict, DialogScenes::kFeedback,
  };
  int tried = 0;
  for (const DialogScenes::Scene& scene : scenes) {
    SCOPED_TRACE(scene.identifier);
    std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(scene));
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    SystemControlButton* control = window->closeButton() ? window->closeButton()
                                                         : window->contentViewController()->closeControl();
    if (window->kind() == DialogWindowController::Kind::closable) {
      ASSERT_TRUE(window->closeButton()) << "a closable dialog without its close button";
      EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the title bar is drawn twice";
    }
    const QList<SystemCloseButton*> shown = closeButtonsOf(window.get());
    if (!control) {
      EXPECT_TRUE(shown.isEmpty()) << "a close button that nothing answers";
      continue;
    }
    EXPECT_EQ(shown.size(), 1);
    ++tried;
    for (const bool escape : {false, true}) {
      window->showAtCenter();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
      if (scene.identifier == std::string("AboutWC") || scene.identifier == std::string("SettingWC") ||
          scene.identifier == std::string("FeedbackWC"))
        EXPECT_FALSE(window->windowTitle().isEmpty()) << "the platform would name it after the program file";
      ASSERT_TRUE(control->isVisible());
      EXPECT_TRUE(reachable(control)) << "a part lies over the close control";
      if (escape) {
        pressEscape(window.get());
      } else {
        clickAsAPerson(control);
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000))
          << (escape ? "Escape" : "the close control") << " left the window open";
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &host; }, 2000))
          << "the keys went nowhere after the dialog";
    }
  }
  EXPECT_EQ(tried, 6);  // About, Settings, both guides, Feedback and the extension conflict dialog
}

}  // namespace
