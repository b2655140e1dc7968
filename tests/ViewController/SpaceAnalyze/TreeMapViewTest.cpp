// A treemap tile driven with the mouse, its time on a manual scheduler; and
// "Show in Finder" of the result window, with the file viewer recorded.
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <filesystem>

#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/Workspace.h"
#include "ViewController/SpaceAnalyze/Bubble/View/ScrollingTextField.h"
#include "ViewController/SpaceAnalyze/Bubble/View/SpaceBubbleViewController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeViewController.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapView.h"
#include "support/TempDir.h"

namespace {

using vc::kit::Ms;

// The callbacks set by wire hold a reference to these counters, so no click may be reported once
// they have gone out of scope.
struct Counts {
  int single = 0;
  int dbl = 0;
};

void wire(TreeMapView& tile, Counts& counts) {
  tile.onSingleClick = [&counts] { ++counts.single; };
  tile.onDoubleClick = [&counts] { ++counts.dbl; };
}

TEST(TreeMapView, ASingleClickIsReportedAfterAFifthOfASecondUnlessADoubleClickCancelsIt) {
  vc::kit::ManualScheduler clock;
  TreeMapView tile(nullptr, clock);
  tile.resize(200, 150);
  Counts counts;
  wire(tile, counts);

  // Time passes only through advance, so the limit can be hit exactly: at 199 ms nothing has come,
  // and 1 ms later, at 200, the click is reported.
  vc::kit::Simulate::click(&tile);
  clock.advance(Ms(199));
  EXPECT_EQ(counts.single, 0);
  clock.advance(Ms(1));
  EXPECT_EQ(counts.single, 1);

  vc::kit::Simulate::clicks(&tile, 2);
  // 500 ms is well past the 200 ms wait, so a click still pending would come out here. The
  // counters run on through the whole test, so single staying at 1 means that nothing was added.
  clock.advance(Ms(500));
  EXPECT_EQ(counts.single, 1);  // the first release's click was cancelled
  EXPECT_EQ(counts.dbl, 1);

  vc::kit::Simulate::clicks(&tile, 3);  // the third release raises nothing more
  clock.advance(Ms(500));
  EXPECT_EQ(counts.single, 1);
  EXPECT_EQ(counts.dbl, 2);

  vc::kit::Simulate::click(&tile, {}, Qt::RightButton);  // the context menu's button opens no folder
  clock.advance(Ms(500));
  EXPECT_EQ(counts.single, 1);
}

TEST(TreeMapView, UnsetCallbacksAreSkippedAndADroppedTileRaisesNothing) {
  vc::kit::ManualScheduler clock;
  // Clock and counters live outside the inner block, so both are still there when time moves on
  // after the tile is gone.
  Counts counts;
  {
    TreeMapView tile(nullptr, clock);
    tile.resize(100, 100);
    tile.showTreeMapViewFileInFinder();  // nothing set: nothing happens
    wire(tile, counts);
    vc::kit::Simulate::click(&tile);
  }
  // The click was 200 ms short of being reported when the tile was destroyed. Its pending call has
  // to go with the tile, or it would run here on a dead object.
  clock.advance(Ms(300));
  EXPECT_EQ(counts.single, 0);
}

TEST(TreeMapView, HoverBordersTheTileAndFillsTheBubbleUntilThePointerLeaves) {
  vc::kit::ManualScheduler clock;
  TreeMapView tile(nullptr, clock);
  tile.resize(200, 150);
  tile.show();
  UiItem item;
  item.name = "Movies";
  item.type = 1;
  item.size = 2000;
  item.count = 42;
  tile.setFilesInfo(item);
  EXPECT_EQ(tile.titleText(), "Movies");
  EXPECT_EQ(tile.capacityText(), "2 KB");
  // The tile only announces the move; the bubble's content comes from this callback, which keeps
  // its own copy of the item.
  tile.onMoveMouse = [&tile, item](QPoint) { tile.setSpaceBubbleData(item); };
  QTest::mouseMove(&tile, QPoint(50, 40));
  EXPECT_TRUE(tile.isSelected());
  ASSERT_NE(tile.spaceBubbleVC(), nullptr);
  EXPECT_TRUE(tile.spaceBubbleVC()->isVisible());
  EXPECT_EQ(tile.spaceBubbleVC()->lineText(), "2 KB | 42 items");
  // The bubble is the tile's only tip: no tooltip of the toolkit over it.
  QHelpEvent help(QEvent::ToolTip, QPoint(50, 40), tile.mapToGlobal(QPoint(50, 40)));
  // sendEvent delivers before it returns, so the next check already sees the outcome.
  QApplication::sendEvent(&tile, &help);
  EXPECT_FALSE(QToolTip::isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&tile, &leave);
  EXPECT_FALSE(tile.isSelected());
  EXPECT_FALSE(tile.spaceBubbleVC()->isVisible());
}

// Two separate lists show whether a path was selected in its folder or opened as a folder itself.
class RecordingWorkspace : public vc::Workspace {
 public:
  bool revealFile(const std::string& path) override {
    revealed.push_back(path);
    return true;
  }
  bool openFile(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<std::string> revealed, opened;
};

TEST(SpaceAnalyzeShowInFinder, AnExistingEntryIsSelectedAGoneOneShowsTheHomeFolder) {
  vctest::TempDir dir;
  std::filesystem::create_directories(dir / ".Trash");
  RecordingWorkspace workspace;
  TaskModule tasks;
  SpaceAnalyzeEnvironment env;
  env.tasks = &tasks;
  env.workspace = &workspace;
  std::optional<std::string> home = "/home/ann";
  // The lambda reads home anew at each call, so the reset further down takes effect without
  // building a new controller.
  env.homeFolder = [&home] { return home; };
  SpaceAnalyzeViewController vc(env);
  UiItem item;
  item.path = dir / ".Trash";
  vc.showTreeMapViewFileInFinder(item);
  // This file is never created, so the request falls back to opening the home folder.
  item.path = dir / "gone.txt";
  vc.showTreeMapViewFileInFinder(item);
  // With neither the entry nor a home folder there is nothing to show: this third call adds to
  // neither list.
  home.reset();
  vc.showTreeMapViewFileInFinder(item);
  // A folder is handed over with a slash at its end, although the item's path has none.
  EXPECT_EQ(workspace.revealed, (std::vector<std::string>{dir / ".Trash/"}));
  EXPECT_EQ(workspace.opened, (std::vector<std::string>{"/home/ann"}));
  vc.showTableViewFileInFinder();  // no row selected: nothing
  EXPECT_EQ(workspace.revealed.size() + workspace.opened.size(), 2u);
}

}  // namespace

namespace {

TEST(ScrollingTextField, ATooWideTextRunsAndTheSameTextDoesNotRestartIt) {
  vc::kit::ManualScheduler clock;
  ScrollingTextField label(nullptr, clock);
  label.resize(129, 16);
  label.setStringValue("short");
  EXPECT_FALSE(label.isScrolling());

  // The offset is added to the text width to give one cycle's length, run at 20 points a second: a
  // text 190 wide would take (190 + 10) / 20 = 10 seconds.
  label.setScrollingOffset(10);
  label.setStringValue("Summer trip 2024 - full resolution master copy.mov");
  ASSERT_TRUE(label.isScrolling());
  EXPECT_GT(label.stringWidth(), 129);
  EXPECT_DOUBLE_EQ(label.cycleSeconds(), (label.stringWidth() + 10) / 20);
  // 31 frames of 33 ms make 1023 ms, and 1.023 s at 20 points a second is 20.46.
  clock.advance(std::chrono::milliseconds(1023));  // a multiple of the frame: 20.46 points
  EXPECT_NEAR(label.position(), 20.46, 1e-9);
  label.setStringValue("Summer trip 2024 - full resolution master copy.mov");
  // One more frame adds 0.66. Had the same text restarted the cycle, the position would be 0.66
  // here and not 21.12.
  clock.advance(std::chrono::milliseconds(33));
  EXPECT_NEAR(label.position(), 21.12, 1e-9);  // the cycle went on

  label.resize(40, 16);  // a resize does not switch
  EXPECT_TRUE(label.isScrolling());
  label.setStringValue("");
  EXPECT_FALSE(label.isScrolling());
  EXPECT_EQ(label.stringWidth(), 0);
}

}  // namespace
