// The installer maker's screens in parts: the product store, the grid's
// rows, the order of the products, which disks become cards, the step
// switches of the container and the texts of the failure step.
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "Kit/ManualScheduler.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/Model/OSListDataFetcher.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerFailedViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectOSViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSView.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerContainerViewController.h"

#include <QCursor>
#include <QEnterEvent>
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

using Grid = OSInstallerSelectOSViewController;

// Only the name and version text are set. Each call makes a new object, so two calls with the same
// text give two separate products.
std::shared_ptr<const MacOsProductEntry> version(const char* v) {
  auto p = std::make_shared<MacOsProductEntry>();
  p->osName = "macOS";
  p->osVersion = v;
  return p;
}

// Both entries carry 14.6, so the store has to keep two products of equal version side by side
// instead of merging them. The posts are counted right after the calls, with no event loop run in
// between, so observers must be called before addOSEntryDataArray returns.
TEST(OSListDataFetcher, ReplacesTheListWholeAndAnnouncesEveryListButAnAbsentOne) {
  vc::NotificationCenter center;
  int posts = 0;
  auto token = center.addObserver(NotificationName::fetchedAllOnlineOS, [&](const vc::Notification&) { ++posts; });
  OSListDataFetcher store(center);
  EXPECT_TRUE(store.getLatestOSEntryData().empty());
  const auto a = version("14.6"), b = version("14.6");
  store.addOSEntryDataArray(OSListDataFetcher::ProductList{a, b});
  const auto copy = store.getLatestOSEntryData();
  // An absent list leaves the stored products as they were, whereas the empty list further down
  // replaces them with nothing.
  store.addOSEntryDataArray(std::nullopt);
  EXPECT_EQ(store.getLatestOSEntryData(), (OSListDataFetcher::ProductList{a, b}));
  store.addOSEntryDataArray(OSListDataFetcher::ProductList{});
  EXPECT_TRUE(store.getLatestOSEntryData().empty());
  EXPECT_EQ(copy.size(), 2u) << "a reader's copy stays";
  // One post for the pair and one for the empty list; the absent list adds none.
  EXPECT_EQ(posts, 2);
}

// Tiles are 48 high with gaps of 16 both ways. In the first case two tiles take 200 + 16 + 200 =
// 416 and a third would need 632, so the row breaks at two and starts at (600 - 416) / 2 = 92. The
// fifth tile stands alone at 200, and three rows give 3 * 48 + 2 * 16 = 176.
TEST(OSInstallerGrid, RowsWrapAtTheWidthAndAreCentred) {
  struct Case {
    std::vector<int> widths;
    int width;
    std::vector<QRect> frames;
    int height;
  } cases[] = {
      {{200, 200, 200, 200, 200}, 600,
       {{92, 0, 200, 48}, {308, 0, 200, 48}, {92, 64, 200, 48}, {308, 64, 200, 48}, {200, 128, 200, 48}}, 176},
      {{300, 284}, 600, {{0, 0, 300, 48}, {316, 0, 284, 48}}, 48},  // ends exactly on the width: one row
      {{300, 285}, 600, {{150, 0, 300, 48}, {157, 64, 285, 48}}, 112},
      {{700}, 600, {{-50, 0, 700, 48}}, 48},  // wider than the grid: alone, overhanging both sides
      {{}, 600, {}, 0},
  };
  // In the third case 300 + 16 + 285 = 601 is one over the width, so the second tile wraps. Its
  // left edge, 315 / 2, is cut to 157. An empty list gives height 0, without a blank row.
  for (const Case& c : cases) {
    const auto grid = Grid::gridFrames(c.widths, c.width);
    EXPECT_EQ(grid.frames, c.frames) << c.widths.size();
    EXPECT_EQ(grid.height, c.height) << c.widths.size();
  }
}

// The order is that of characters, not of numbers: 11.7.10 comes before 11.7.9 because '1' sorts
// below '9' at the first place where they differ.
TEST(OSInstallerGrid, ProductsAreOrderedByTheirVersionText) {
  std::vector<std::shared_ptr<const MacOsProductEntry>> list{version("12.6"), version("11.7.9"), version("10.15.7"),
                                                             version("11.7.10")};
  Grid::sortByVersionText(list);
  std::vector<std::string> order;
  for (const auto& p : list) order.push_back(*p->osVersion);
  EXPECT_EQ(order, (std::vector<std::string>{"10.15.7", "11.7.10", "11.7.9", "12.6"}));
}

// A disk needs both conditions: disk4 is external but runs the system, and disk5 is not the system
// disk but is internal. The disks that pass keep their order from the input.
TEST(OSInstallerUsbList, OnlyExternalDisksAwayFromTheRunningSystemBecomeCards) {
  auto disk = [](const char* id, bool external, bool system) {
    UIDiskEntry d;
    d.diskIdentifier = id;
    d.isExternal = external;
    d.isRunningSystem = system;
    return d;
  };
  const auto offered = OSInstallerSelectUSBViewController::offeredDisks(
      {disk("disk0", false, true), disk("disk2", true, false), disk("disk4", true, true), disk("disk5", false, false),
       disk("disk6", true, false)});
  std::vector<std::string> ids;
  for (const auto& d : offered) ids.push_back(*d.diskIdentifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"disk2", "disk6"}));
  // One card takes 260 and each further card adds 240, up to 740 for three. Four would need 980,
  // so the width stops at 840. No cards at all also gives 840.
  const std::pair<size_t, int> widths[] = {{0, 840}, {1, 260}, {2, 500}, {3, 740}, {4, 840}, {10, 840}};
  for (auto [count, width] : widths) EXPECT_EQ(OSInstallerSelectUSBViewController::containerWidth(count), width);
}

TEST(OSInstallerTile, OneTileAtATimeShowsTheCoverAndAClickReportsItsProduct) {
  QWidget window;
  window.resize(600, 100);
  auto* a = new OSView(&window);
  auto* b = new OSView(&window);
  a->setGeometry(0, 0, 200, 48);
  b->setGeometry(250, 0, 200, 48);
  // Tile b gets no product on purpose; its click must still hand over an entry that can be read,
  // one without a version.
  a->setOSEntryData(version("14.6.1"));
  window.show();
  // The pointer rests on the tile while its cover appears: no hover moves to the cover.
  QCursor::setPos(window.mapToGlobal(QPoint(100, 24)));
  auto enter = [](OSView* tile) {
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(tile, &event);
  };
  auto leave = [](OSView* tile) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(tile, &event);
  };
  // Events are sent straight to the tiles, so the order of entry and exit is fixed by the test and
  // not by the window system.
  enter(a);
  EXPECT_TRUE(a->selectLabel()->isVisible());
  enter(b);  // B's entry before A's exit
  leave(a);
  EXPECT_FALSE(a->selectLabel()->isVisible());
  EXPECT_TRUE(b->selectLabel()->isVisible()) << "A's late exit leaves B's cover";
  std::vector<std::string> clicked;
  for (OSView* tile : {a, b}) {
    tile->onClick = [&](OSView*, std::shared_ptr<const MacOsProductEntry> entry) {
      clicked.push_back(entry->osVersion.value_or("(empty)"));
    };
    // The press alone brings up the cover, even on tile a, which lost its cover above.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(tile, &press);
    EXPECT_TRUE(tile->selectLabel()->isVisible());
    // The release lies at x = 500, outside the 200 wide tile, yet it still counts as a click and
    // takes the cover away.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 5), QPointF(500, 5), Qt::LeftButton, {}, {});
    QApplication::sendEvent(tile, &release);
    EXPECT_FALSE(tile->selectLabel()->isVisible());
  }
  EXPECT_EQ(clicked, (std::vector<std::string>{"14.6.1", "(empty)"}));
  EXPECT_EQ(OSView::caption(*version("14.6.1")), "macOS (14.6.1)");
}

// The container gets plain pointers to the centre, settings and scheduler, so these are declared
// before it and outlive it. The token comes last and is therefore released first, while the list
// its callback writes to still exists.
class InstallerContainer : public ::testing::Test {
 protected:
  InstallerContainer() : store(nullptr), defaults(store) {
    OSInstallerScreenEnvironment env;
    env.center = &center;
    env.defaults = &defaults;
    env.scheduler = &scheduler;
    env.disks = std::make_shared<SidebarDataFetcher>(center, defaults);
    env.products = std::make_shared<OSListDataFetcher>(center);
    container = std::make_unique<OSInstallerContainerViewController>(env);
    token = center.addObserver("", [this](const vc::Notification& n) { posted.push_back(n.name); });
  }
  // The steps travel as enum values, the type the container expects in the notification.
  void jump(OSInstallerStepType from, OSInstallerStepType to) {
    center.post(NotificationName::osInstallerJumpVC, {{UserInfoKey::fromIndex, from}, {UserInfoKey::toIndex, to}});
  }
  // Searches everything recorded since the fixture was built. The list isn't cleared between
  // steps, so a check for absence must come before the first post of that name.
  bool postedAfterReturn(const std::string& name) {
    return std::find(posted.begin(), posted.end(), name) != posted.end();
  }

  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  // Time moves only when a test calls advance, so delayed work runs at a known point.
  vc::kit::ManualScheduler scheduler;
  std::unique_ptr<OSInstallerContainerViewController> container;
  std::vector<std::string> posted;
  vc::ObserverToken token;
};

TEST_F(InstallerContainer, JumpsSwitchTheStepAndReturnsFromARunRefreshTheDisks) {
  using S = OSInstallerStepType;
  EXPECT_EQ(container->currentViewControllerIndex(), 0);
  // These ints equal the numbers of two real steps but have the wrong type, so the jump is
  // ignored.
  center.post(NotificationName::osInstallerJumpVC, {{UserInfoKey::fromIndex, 0}, {UserInfoKey::toIndex, 1}});
  EXPECT_EQ(container->currentViewControllerIndex(), 0) << "plain numbers are no steps";
  jump(S::osInstallerSelectOSVC, S::osInstallerSelectUSBVC);
  EXPECT_EQ(container->currentViewControllerIndex(), 1);
  EXPECT_EQ(container->lastTransition(), OSInstallerContainerViewController::TransitionOptions::slideLeft);
  jump(S::osInstallerSelectUSBVC, S::osInstallerSelectOSVC);
  // The full delay passes before the check, so the missing post means that none was scheduled, not
  // that it is still waiting.
  scheduler.advance(vc::kit::Ms(OSInstallerContainerViewController::kReturnDelayMs));
  EXPECT_FALSE(postedAfterReturn(NotificationName::sideBarRemoveMaskView)) << "back from the USB step";
  jump(S::osInstallerSelectOSVC, S::osInstallerFailedVC);
  // Coming back from the failure step does schedule the refresh: nothing is posted at the jump
  // itself, and both notifications are there once the delay has run out.
  jump(S::osInstallerFailedVC, S::osInstallerSelectOSVC);
  EXPECT_EQ(container->lastTransition(), OSInstallerContainerViewController::TransitionOptions::slideRight);
  EXPECT_FALSE(postedAfterReturn(NotificationName::sideBarRemoveMaskView));
  scheduler.advance(vc::kit::Ms(OSInstallerContainerViewController::kReturnDelayMs));
  EXPECT_TRUE(postedAfterReturn(NotificationName::diskChanged));
  EXPECT_TRUE(postedAfterReturn(NotificationName::sideBarRemoveMaskView));
}

TEST_F(InstallerContainer, TheFailureStepShowsTheTextOfTheCodeAndEndsTheTask) {
  using S = OSInstallerStepType;
  jump(S::osInstallerSelectOSVC, S::osInstallerFailedVC);
  OSInstallerFailedViewController* failed = container->failedVC();
  // The codes are signed 64-bit values, and both negative and positive ones have their own text.
  const std::pair<int64_t, const char*> cases[] = {
      {-0x1050008, "User canceled"}, {0x1090001, "Task clash"}, {-0x105000C, "The target disk cannot be a currently working system disk"}};
  for (auto [code, textShown] : cases) {
    // Set again in each round because the failure clears it; otherwise later rounds would pass
    // without testing anything.
    defaults.set(DefaultsKeys::isTasking, true);
    center.post(NotificationName::osInstallerFailed, {{UserInfoKey::osInstallerFailedReasonKey, code}});
    EXPECT_EQ(failed->messageLabel()->text(), textShown);
    EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  }
  // Without a reason the message becomes empty, so the text of the previous failure does not
  // linger, while the title still shows.
  center.post(NotificationName::osInstallerFailed);
  EXPECT_EQ(failed->messageLabel()->text(), "");
  EXPECT_EQ(failed->titleLabel()->text(), "Creation Failed");
}

}  // namespace
