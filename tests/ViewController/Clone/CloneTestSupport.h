// What the clone screens' tests share: a macsim demo machine with the real
// device model and a task module whose clone engines do not sleep, the disk
// list of the sidebar, settings, a centre and a sheet presenter of their
// own, and a shown window to hold the screen under test.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Shared/Defaults.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"
#include "support/MacsimMachine.h"

namespace vctest {

// Runs the event loop until `done` or `ms`.
template <class F>
bool waitFor(F done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A click where a person would click: on whatever widget of `top` lies at
// `pos` (an overlay included).
inline void clickAt(QWidget* top, QPoint pos) {
  QWidget* hit = top->childAt(pos);
  if (!hit) hit = top;
  vc::kit::Simulate::click(hit, hit->mapFrom(top, pos));
}

// The clone engines of the task module without their sleeps and with a
// short write probe; `wait` takes the disk clone's own pauses.
inline TaskEngines quickCloneEngines(CloneTaskEnvironment::Wait wait = [](std::chrono::milliseconds) {}) {
  CloneTaskEnvironment clone;
  clone.wait = std::move(wait);
  clone.probeBuffer = 64 << 10;
  clone.probeWrites = 2;
  clone.diskClone.wait = [](std::chrono::milliseconds) {};
  clone.volumeOps = [] {
    return std::make_unique<TwkVolumeOp>(TwkVolumeDirectory::defaultFactory(), std::chrono::milliseconds(0));
  };
  TaskEngines engines;
  engines.clone = std::make_shared<CloneTasks>(clone);
  return engines;
}

class CloneFixture : public ::testing::Test {
 protected:
  CloneFixture() : store(nullptr), defaults(store), presenter(defaults) {
    tasks.SetEngines(quickCloneEngines());
    tasks.SetDeviceModule(device);
    {
      vc::MainThreadWatch::Allowance preparing;  // the first list, read by the test itself
      fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    }
    window.resize(940, 720);
    window.show();
    posts = center.addObserver("", [this](const vc::Notification& n) {
      std::lock_guard lock(postsLock);
      posted.push_back(n.name);
    });
  }
  ~CloneFixture() override {
    tasks.WaitForTasksToEnd(std::chrono::seconds(60));
    posts.reset();
  }

  CloneScreenEnvironment env() {
    CloneScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.taskModule = &tasks;
    e.fetcher = fetcher;
    auto d = device;
    e.deviceModule = [d] { return d; };
    e.openShutDownCountdown = [this] { ++countdowns; };
    return e;
  }

  UIDiskEntry disk(const std::string& id) const {
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskIdentifier == id) return d;
    ADD_FAILURE() << "no " << id;
    return {};
  }

  std::vector<std::string> takePosts() {
    std::lock_guard lock(postsLock);
    return std::exchange(posted, {});
  }

  MacsimMachine machine{MacsimMachine::Kind::Demo};
  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  SheetPresenter presenter;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule tasks;
  std::shared_ptr<SidebarDataFetcher> fetcher = std::make_shared<SidebarDataFetcher>(center, defaults);
  QWidget window;
  int countdowns = 0;
  std::mutex postsLock;
  std::vector<std::string> posted;
  vc::ObserverToken posts;
};

}  // namespace vctest
