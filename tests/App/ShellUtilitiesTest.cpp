// The shell's small shared pieces: the simulated progress, the window
// registries and the callback gate.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

#include "Shared/CallbackGate.h"
#include "App/ListHolders.h"
#include "Shared/ProgressUpdater.h"
#include "App/SpaceAnalyzeWindowRegistry.h"
#include "App/WindowManager.h"
#include "Kit/ManualScheduler.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;
using vc::kit::Ms;

// The hand-driven clock makes each 40 ms tick happen on demand, so the test never sleeps. Both
// closures capture locals by reference, which works because the ticks run inside advance().
TEST(ProgressUpdater, CountsToAHundredInFiftyTicksAndReportsTheEndTwice) {
  vc::kit::ManualScheduler time;
  ProgressUpdater updater(&time);
  std::vector<std::pair<double, bool>> seen;
  updater.startUpdatingProgress([&](double v, bool finished, const auto& error) {
    EXPECT_FALSE(error);
    seen.emplace_back(v, finished);
  });
  // A second start while it runs keeps the first count and closure.
  updater.startUpdatingProgress([&](double, bool, const auto&) { ADD_FAILURE() << "second closure called"; });
  // 49 ticks of 2 each bring the value to 98, one tick short of the end.
  time.advance(Ms(40 * 49));
  ASSERT_EQ(seen.size(), 49u);
  EXPECT_EQ(seen.back(), (std::pair<double, bool>{98, false}));
  EXPECT_TRUE(updater.isUpdating);
  time.advance(Ms(40));
  // The fiftieth tick alone adds two entries, 100 unfinished and then 100 finished, hence 49 + 2 =
  // 51.
  ASSERT_EQ(seen.size(), 51u);
  EXPECT_EQ(seen[49], (std::pair<double, bool>{100, false}));
  EXPECT_EQ(seen[50], (std::pair<double, bool>{100, true}));
  EXPECT_FALSE(updater.isUpdating);
  time.advance(1s);
  EXPECT_EQ(seen.size(), 51u);

  // After the end a new start counts again from 0 with the new closure.
  int calls = 0;
  // The count never yields -1, so a closure that is not called cannot pass the check for 2.
  double first = -1;
  updater.startUpdatingProgress([&](double v, bool, const auto&) {
    if (calls++ == 0) first = v;
  });
  time.advance(Ms(40));
  EXPECT_EQ(first, 2);
  updater.stopUpdatingProgress();
  // One second has room for 25 more ticks; calls staying at 1 shows that stopping ended them.
  time.advance(1s);
  EXPECT_EQ(calls, 1);
  updater.stopUpdatingProgress();  // stopped already: only the flag
  EXPECT_FALSE(updater.isUpdating);
}

// The registry is shared by the whole process, and the exact list comparisons need it to be empty
// at the start and left empty at the end.
TEST(SpaceAnalyzeWindowRegistry, ListsEachWindowOnceByIdentity) {
  SpaceAnalyzeWindowRegistry& registry = SpaceAnalyzeWindowRegistry::shared();
  QWidget a, b;
  registerController(&a);
  registerController(&a);
  registerController(&b);
  EXPECT_EQ(registry.allWindowControllers(), (std::vector<QWidget*>{&a, &b}));
  QWidget stranger;
  unregisterController(&stranger);
  EXPECT_EQ(registry.allWindowControllers().size(), 2u);
  unregisterController(&a);
  EXPECT_EQ(registry.allWindowControllers(), (std::vector<QWidget*>{&b}));
  {
    // The widget dies at the closing brace while still listed, so the registry has to drop it
    // without being told, or the list would hold a dangling pointer.
    QWidget gone;
    registerController(&gone);
  }  // destroyed without unregistering
  EXPECT_EQ(registry.allWindowControllers(), (std::vector<QWidget*>{&b}));
  unregisterController(&b);
}

TEST(WindowManager, CountsTheShownWindowsOnly) {
  WindowManager& manager = WindowManager::shared();
  // Returns the answer directly, so the callback must have run before checkIfOnlyOneWindowShowing
  // returns.
  auto onlyOne = [&] {
    bool answer = false;
    manager.checkIfOnlyOneWindowShowing([&](bool v) { answer = v; });
    return answer;
  };
  QWidget main, analysis, hidden;
  manager.setMainWindow(&main);
  main.show();
  EXPECT_TRUE(onlyOne());
  analysis.show();
  EXPECT_FALSE(onlyOne());
  analysis.hide();
  hidden.setWindowFlag(Qt::Tool);  // not a window of its own kind either
  hidden.hide();
  EXPECT_TRUE(onlyOne());
  // With the main window closed nothing is shown, and zero windows do not count as one.
  main.close();
  EXPECT_FALSE(onlyOne());
  // The shared manager outlives this local widget, so the pointer is withdrawn before the widget
  // is destroyed.
  manager.setMainWindow(nullptr);
}

TEST(CallbackGate, ClosingWaitsForRunningCallsAndRefusesNewOnes) {
  auto gate = std::make_unique<CallbackGate>();
  std::atomic<bool> inside{false}, release{false};
  std::atomic<int> runs{0};
  auto slow = gate->wrap([&] {
    inside = true;
    while (!release) std::this_thread::sleep_for(1ms);
    ++runs;
  });
  // The worker must be inside the wrapped call before close() starts, otherwise the gate could
  // refuse that call and runs would stay 0.
  std::thread worker([&] { slow(); });
  while (!inside) std::this_thread::sleep_for(1ms);
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    gate->close();
    closed = true;
  });
  // Gives the closer time to reach close(); a close that did not wait would have set closed by
  // now.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(closed);  // waits for the call inside
  // Must precede the joins: the closer waits for the running call, and that call loops until
  // release is set.
  release = true;
  closer.join();
  worker.join();
  EXPECT_TRUE(closed);
  slow();  // refused now
  EXPECT_EQ(runs, 1);
}

// The grouping is stable: disk2 and disk3 move ahead of disk0 and disk1, and each pair keeps its
// input order.
TEST(PlainDiskListHolder, PutsExternalDisksFirstInTheirOrder) {
  auto disk = [](const char* id, bool external) {
    UIDiskEntry d;
    d.diskIdentifier = id;
    d.isExternal = external;
    return d;
  };
  auto sorted = PlainDiskListHolder::externalFirst(
      {disk("disk0", false), disk("disk2", true), disk("disk1", false), disk("disk3", true)});
  std::vector<std::string> ids;
  for (const auto& d : sorted) ids.push_back(*d.diskIdentifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"disk2", "disk3", "disk0", "disk1"}));
}

}  // namespace
