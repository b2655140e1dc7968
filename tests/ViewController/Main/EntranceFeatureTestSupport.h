// What the tests of the entrance page's NTFS write and BitLocker rows share:
// a small page (host) in a shown window, services over a centre, settings
// and a sheet presenter of their own, a record of the posts, and waiting
// for the main queue.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Shared/Defaults.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/FunctionEntranceRowView.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"

namespace vctest {

// Runs the event loop until `done` or 30 s: a loaded machine can take seconds to start a task.
template <class F>
bool waitUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Runs `job` on a thread of its own, as a service answers, and waits for it.
template <class F>
void onServiceThread(F job) {
  std::thread(job).join();
}

// The reports sent since the last take, as "event attribute-JSON".
inline std::vector<std::string> events(ReportCapture& reports) {
  std::vector<std::string> list;
  for (const auto& r : reports.take()) list.push_back(r.activity + " " + ReportCapture::attribute(r).dump());
  return list;
}

// The busy panel lies over the row's button, which takes no clicks.
inline bool busy(QWidget* overlay, FunctionEntranceRowView* row) {
  return overlay->parentWidget() == row && overlay->isVisible() && !row->clickButton()->isEnabled();
}

class TestHost : public EntranceFeatureHost {
 public:
  TestHost() {
    window.resize(760, 520);
    page = new QWidget(&window);
    page->setGeometry(0, 0, 760, 520);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addStretch();
    window.show();
  }
  std::shared_ptr<const UIVolumeEntry> volumeEntry() const override { return volume; }
  std::shared_ptr<const UIDiskEntry> diskEntry() const override { return disk; }
  void setDiskEntry(std::shared_ptr<const UIDiskEntry> d) override { disk = std::move(d); }
  QWidget* pageView() const override { return page; }
  QWidget* sheetPresenting() const override { return presenting ? page : nullptr; }
  void deviceLeftModel() override { ++deviceLeft; }

  // Lays `row` out on the page, as the page does.
  void place(QWidget* row) {
    layout->insertWidget(0, row);
    settle();
  }

  QWidget window;
  QWidget* page;
  QVBoxLayout* layout;
  std::shared_ptr<const UIVolumeEntry> volume;
  std::shared_ptr<const UIDiskEntry> disk;
  bool presenting = true;
  int deviceLeft = 0;
};

inline std::shared_ptr<UIVolumeEntry> volume(const std::string& id, const std::string& name, int32_t status,
                                             std::optional<std::string> mountPoint = std::nullopt) {
  auto v = std::make_shared<UIVolumeEntry>();
  v->diskIdentifier = id;
  v->volumeName = name;
  v->mountStatus = status;
  v->mountPoint = std::move(mountPoint);
  return v;
}

inline UIDiskEntry disk(const std::string& id, const std::string& name) {
  UIDiskEntry d;
  d.diskIdentifier = id;
  d.diskName = name;
  return d;
}

// The centre, settings and presenter of one test, and every post seen.
struct ServicesUnderTest {
  ServicesUnderTest() {
    everyPost = center.addObserver("", [this](const vc::Notification& n) {
      std::lock_guard lock(mutex);
      posts.push_back(n);
    });
  }
  EntranceServices services() {
    EntranceServices s;
    s.center = &center;
    s.defaults = &defaults;
    s.presenter = &presenter;
    s.diskOfVolume = [this](const std::string& id) -> std::optional<UIDiskEntry> {
      std::lock_guard lock(mutex);
      lookedUp.push_back(id);
      return diskOfVolume;
    };
    s.pauseDevMonitor = [this] { ++paused; };
    s.resumeDevMonitor = [this] { ++resumed; };
    return s;
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> list;
    for (const auto& n : posts) list.push_back(n.name);
    return list;
  }
  int count(const std::string& name) {
    int n = 0;
    for (const auto& p : names()) n += p == name;
    return n;
  }
  std::vector<vc::Notification> postsNamed(const std::string& name) {
    std::lock_guard lock(mutex);
    std::vector<vc::Notification> list;
    for (const auto& n : posts)
      if (n.name == name) list.push_back(n);
    return list;
  }

  vc::NotificationCenter center;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  SheetPresenter presenter{defaults};
  std::optional<UIDiskEntry> diskOfVolume = disk("disk4", "Ext Disk");
  std::atomic<int> paused{0}, resumed{0};
  std::mutex mutex;
  std::vector<vc::Notification> posts;
  std::vector<std::string> lookedUp;
  vc::ObserverToken everyPost;
};

}  // namespace vctest
