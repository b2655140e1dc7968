// The speed-test page on the demo machine: idle, running with live values,
// finished with its results, after a failed step, and with its volume list
// open. The page's engine is given volumes whose folders do not exist, so
// it refuses every task and runs nothing: the states are driven through
// the page's own display operations, as the engine's reports would.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>

#include "Shared/Defaults.h"
#include "DemoMachine.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/TestModelSettingViewController.h"

namespace {

// The order of the members matters: they are built from top to bottom, and defaults takes the
// store, while language and presenter take defaults.
struct Services {
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  vc::NotificationCenter center;
  SheetPresenter presenter{defaults};
};

Services& services() {
  static auto* s = new Services;  // outlives every page the gallery makes
  return *s;
}

// The disks are read once, and only when the demo machine has data. Until then the flag stays
// false and the list empty, so a later call tries again.
const std::vector<UIDiskEntry>& demoDisks() {
  static std::vector<UIDiskEntry> list;
  static bool read = false;
  if (!read && !demoMachine().isEmpty()) {
    read = true;
    DeviceModule device;
    list = device.GetAllDiskInfoResume();
    // External disks move to the front, and both groups keep the order they were read in.
    std::stable_partition(list.begin(), list.end(), [](const UIDiskEntry& d) { return d.isExternal; });
    // A volume named Data ends up at /nonexistent-gallery-volume/Data, one without a name at
    // /nonexistent-gallery-volume/volume. Volumes with no mount point, or an empty one, stay as
    // they are and so still count as not mounted.
    for (UIDiskEntry& disk : list)
      for (UIVolumeEntry& volume : disk.pArrVolume)
        if (volume.mountPoint && !volume.mountPoint->empty())
          volume.mountPoint = "/nonexistent-gallery-volume/" + volume.volumeName.value_or("volume");
  }
  return list;
}

// Handles events for a fixed 100 ms instead of waiting for a condition, so that timers and queued
// updates of the page get their turn.
void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The defaults are shared by all pages made here, so the task flag and the language are written
// anew before the page is built; otherwise a page would start with what an earlier one left
// behind.
std::unique_ptr<QWidget> pageIn(const char* language) {
  Services& s = services();
  s.defaults.set(DefaultsKeys::isTasking, false);
  s.defaults.set(DefaultsKeys::currentLanguageCode, QString::fromLatin1(language));
  SpeedTestEnvironment env;
  env.center = &s.center;
  env.defaults = &s.defaults;
  env.presenter = &s.presenter;
  // The lambda returns by value, so its caller gets a copy and cannot change the static list.
  env.diskList = [] { return demoDisks(); };
  return std::make_unique<SpeedTestViewController>(env);
}

// Unchecked cast: the widget must come from pageIn().
SpeedTestViewController& asPage(QWidget& w) { return static_cast<SpeedTestViewController&>(w); }

DiskPerfRealTimeReulst live(int step, const char* speed, const char* iops, const char* delay) {
  DiskPerfRealTimeReulst r;
  r.iCurStep = step;
  r.strSpeed = speed;
  r.strIops = iops;
  r.strDelay = delay;
  return r;
}

// Started, prepared and two steps in.
void running(QWidget& w) {
  SpeedTestViewController& p = asPage(w);
  settle();
  // The click has to come first, as it starts the run whose display the following calls fill in.
  p.startButtonClicked();
  // Must come before the live values: a reset after them would put the waiting text over the steps
  // already shown.
  p.resetAllValueLabelDisplay(p.text(SpeedTestViewController::waitingStr));
  // The sample figures agree with each other. In steps 1 and 3 the second value equals the speed;
  // in steps 2 and 4 it is 256 times the speed, as in 212.56 * 256 = 54415.36.
  p.setBottomProgressViewRealTimeResult(live(1, "1843.27", "1843.27", "4.34"));
  p.setBottomProgressViewRealTimeResult(live(2, "212.56", "54415.36", "0.15"));
  p.setSpeedTestProgress(37.5);
  settle();
}

void finished(QWidget& w) {
  SpeedTestViewController& p = asPage(w);
  settle();
  p.startButtonClicked();
  p.setBottomProgressViewRealTimeResult(live(1, "1843.27", "1843.27", "4.34"));
  p.setBottomProgressViewRealTimeResult(live(2, "212.56", "54415.36", "0.15"));
  p.setBottomProgressViewRealTimeResult(live(3, "1498.02", "1498.02", "5.34"));
  p.setSpeedTestProgress(100);
  // The closing result holds numbers where the live values are texts. Both describe step 4 with
  // the same figures, so keep 187.4 and "187.40" in step when changing one.
  DiskPerfResult last;
  last.iStepType = 4;
  last.dSpeed = 187.4;
  last.dIops = 47974.4;
  last.dDelay = 0.17;
  p.setBottomProgressViewRealTimeResult(live(4, "187.40", "47974.40", "0.17"));
  p.setBottomProgressViewLastResult(last);
  settle();
}

void failed(QWidget& w) {
  SpeedTestViewController& p = asPage(w);
  settle();
  p.startButtonClicked();
  p.setBottomProgressViewRealTimeResult(live(1, "1843.27", "1843.27", "4.34"));
  p.setSpeedTestProgress(31);
  // Step 1 has delivered its values and the failure is reported for step 2, so the page shows a
  // result and an error together.
  DiskPerfResult failure;
  failure.iRetCode = -0x01060002;
  failure.iStepType = 2;
  p.setBottomProgressViewLastResult(failure);
  settle();
}

// The click runs its handlers before click() returns. The first settle() lets the page finish its
// own setup, the second lets the opened list appear.
void volumeList(QWidget& w) {
  SpeedTestViewController& p = asPage(w);
  settle();
  p.testDriverButton()->click();
  settle();
}

void blockSizeList(QWidget& w) {
  SpeedTestViewController& p = asPage(w);
  settle();
  p.blockSizeButton()->click();
  settle();
}

std::unique_ptr<QWidget> page() { return pageIn("en"); }

// The two values are stored before the sheet is built, so it finds them when it reads the
// defaults. They stay in the shared store afterwards.
std::unique_ptr<QWidget> settings() {
  Services& s = services();
  s.defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("en"));
  s.defaults.set(DefaultsKeys::queueSizeValue3, 32);
  s.defaults.set(DefaultsKeys::workerThreadsValue4, 4);
  return std::make_unique<TestModelSettingViewController>(s.defaults, s.center);
}

void settingsList(QWidget& w) {
  auto& sheet = static_cast<TestModelSettingViewController&>(w);
  settle();
  sheet.selectButton(1)->click();
  settle();
}

// The steps are reused across languages: running-de differs from running only in the page it is
// given.
GalleryRegistration speedTest([](GalleryRegistry& r) {
  r.add("windows/TestModelSetting/values", settings, [](QWidget&) { settle(); });
  r.add("windows/TestModelSetting/queue-size-list", settings, settingsList);
  r.add("screens/SpeedTest/idle", page, [](QWidget&) { settle(); });
  r.add("screens/SpeedTest/running", page, running);
  r.add("screens/SpeedTest/running-de", [] { return pageIn("de"); }, running);
  r.add("screens/SpeedTest/finished", page, finished);
  r.add("screens/SpeedTest/failed", page, failed);
  r.add("screens/SpeedTest/volume-list", page, volumeList);
  r.add("screens/SpeedTest/block-size-list", page, blockSizeList);
});

}  // namespace
