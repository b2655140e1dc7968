// The function entrance page for each kind of selection, on the demo
// machine with the real device model's records: the system disk, an
// external GPT disk, an MBR stick, the system volume, a data volume, FAT32
// (with the first run's double-click tip), exFAT, NTFS, the demo's BitLocker
// stick locked and unlocked, the Windows-made volume whose conversion was paused (as the
// device model records it from the engine), and the empty page of a device
// that left the model.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <filesystem>

#include "Shared/Defaults.h"
#include "DemoMachine.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/ProcessRunner.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"

namespace {

// Reads the demo machine's disks once and keeps them for the whole run, since disk() and volume()
// search them for nearly every picture. While demoMachine() is empty nothing is marked as read, so
// a later call tries again. Once read, the list stays as it was: a stick attached afterwards does
// not appear here, so demoStick() and pausedBitLockerPage() ask a DeviceModule of their own.
const std::vector<UIDiskEntry>& records() {
  static std::vector<UIDiskEntry> list;
  static bool read = false;
  if (!read && !demoMachine().isEmpty()) {
    read = true;
    DeviceModule device;
    list = device.GetAllDiskInfoResume();
  }
  return list;
}

// Hands out a copy under shared ownership, so a page can hold it independently of the kept list.
// An unknown identifier gives null, which diskPage() turns into an empty picture.
std::shared_ptr<const UIDiskEntry> disk(const std::string& id) {
  for (const UIDiskEntry& d : records())
    if (d.diskIdentifier == id) return std::make_shared<const UIDiskEntry>(d);
  return nullptr;
}

// Goes through the disks in the model's order and returns the first volume of that name, so a name
// used twice would always give the earlier one.
std::optional<UIVolumeEntry> volume(const std::string& name) {
  for (const UIDiskEntry& d : records())
    for (const UIVolumeEntry& v : d.pArrVolume)
      if (v.volumeName == name) return v;
  return std::nullopt;
}

using PageStep = std::function<void(DiskFunctionEntranceViewController&)>;

// The page grabbed once its first build and the health values have settled
// (and `before` has run on it).
QImage grab(DiskFunctionContainerViewController& container, const PageStep& before = {}) {
  // The page has to be shown and the event loop has to run before the grab, because the health
  // values arrive while events are processed.
  container.show();
  QElapsedTimer clock;
  clock.start();
  DiskFunctionEntranceViewController* page = container.diskFunctionEntranceVC();
  FunctionEntranceRowView* health = page->rowView(EntranceLayout::Row::diskHealth);
  // Waits at least 300 ms, then goes on only while the health timer runs and the health row's
  // tooltip has no '(' yet, up to 5 seconds. Values that arrive after 120 ms still end the wait at
  // 300, those that arrive after 900 ms end it at about 900, and with the timer stopped it ends at
  // 300.
  while (clock.elapsed() < 300 ||
         (page->isHealthTimerRunning() && !health->titleLabel()->toolTip().contains(QLatin1Char('(')) &&
          clock.elapsed() < 5000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // The step runs on the settled page, so the first build cannot undo what it does. The five
  // rounds of events then let the changes it posts reach the screen, including events posted while
  // handling earlier ones.
  if (before) {
    before(*page);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QImage shot = container.grab().toImage();
  container.hide();
  return shot;
}

// Builds a fresh set of settings and a notification center for one picture, lets `make` build the
// container on them and grabs it. Nothing set for one picture, such as the first-run flag, reaches
// the next. When `make` returns null the result is a null image, which the renderer reports as a
// failure.
QImage pageOf(std::function<std::unique_ptr<DiskFunctionContainerViewController>(const DiskFunctionEnvironment&)> make,
              bool firstRun = false, const PageStep& before = {}) {
  vc::UserDefaults store(nullptr);
  Defaults defaults(store);
  speakGalleryLanguage(defaults);
  defaults.set(DefaultsKeys::isAppFirstLaunch, firstRun);
  vc::NotificationCenter center;
  DiskFunctionEnvironment env;
  env.defaults = &defaults;
  env.center = &center;
  // Declared last so that it is destroyed first: the environment it was built with holds plain
  // pointers to the settings and the center above.
  std::unique_ptr<DiskFunctionContainerViewController> container = make(env);
  return container ? grab(*container, before) : QImage();
}

// The lookup is inside the lambda, so it happens when the picture is made and not when the entry
// is registered.
QImage diskPage(const std::string& id) {
  return pageOf([id](const DiskFunctionEnvironment& env) -> std::unique_ptr<DiskFunctionContainerViewController> {
    auto d = disk(id);
    if (!d) return nullptr;
    return std::make_unique<DiskFunctionContainerViewController>(d, DiskType::disk, env);
  });
}

// Takes an optional so that the result of volume() or demoStick() can be passed straight in; an
// empty one ends as an empty picture.
QImage pageOfVolume(const std::optional<UIVolumeEntry>& v, bool firstRun = false, const PageStep& before = {}) {
  return pageOf(
      [v](const DiskFunctionEnvironment& env) -> std::unique_ptr<DiskFunctionContainerViewController> {
        if (!v) return nullptr;
        return std::make_unique<DiskFunctionContainerViewController>(std::make_shared<const UIVolumeEntry>(*v),
                                                                     DiskType::volume, env);
      },
      firstRun, before);
}

QImage volumePage(const std::string& name, bool firstRun = false) { return pageOfVolume(volume(name), firstRun); }

// The NTFS write service as it is while the demo's BitLocker stick is
// unlocked: it serves the stick's volume, which holds what its decrypted
// NTFS holds (ntfsinfo counts 4095 clusters of 4 KiB, 3470 of them free).
class ServesTheStick final : public TwkNfsService {
 public:
  explicit ServesTheStick(std::string identifier) : identifier_(std::move(identifier)) {}
  // Answers for the one identifier given at construction and nothing for others, so the remaining
  // volumes of the demo machine are recorded as not served. The sizes come to 16,773,120 bytes in
  // total and 14,213,120 free, which leaves 625 clusters in use.
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string& identifier) override {
    if (identifier != identifier_) return std::nullopt;
    TwkNfsVolumeInfo info;
    info.strMountPoint = "/Volumes/Secure Flash Disk";
    info.nTotalSize = 4095 * 4096;
    info.nFreeSize = 3470 * 4096;
    return info;
  }
  int32_t getNfsVolumeStatus(const std::string& identifier) override { return identifier == identifier_ ? 0 : -1; }
  int64_t unmountNfsVolume(const std::string&) override { return kUnmountNoServer; }

 private:
  std::string identifier_;
};

// The demo's BitLocker stick as the device model records it (asking the
// BitLocker engine), locked or served unlocked.
std::optional<UIVolumeEntry> demoStick(bool unlocked) {
  // The kept records supply only the stick's identifier. It is needed before the second reading,
  // because the service that stands for the unlocked state must know which volume to answer for.
  const std::optional<UIVolumeEntry> stick = volume("Secure Flash Disk");
  if (!stick || !stick->diskIdentifier) return std::nullopt;
  DeviceModule::Services services;
  services.bitLocker = BitLockerDetector::Engine();
  services.nfs = unlocked ? std::shared_ptr<TwkNfsService>(std::make_shared<ServesTheStick>(*stick->diskIdentifier))
                          : TwkNfsService::NotServed();
  // A second device model, with the BitLocker engine and the chosen service, records the machine
  // again. The stick is found by identifier and not by name, so the match holds whatever name the
  // new record carries.
  DeviceModule device(services);
  for (const UIDiskEntry& d : device.GetAllDiskInfoResume())
    for (const UIVolumeEntry& v : d.pArrVolume)
      if (v.diskIdentifier == stick->diskIdentifier) return v;
  return std::nullopt;
}

// Runs a program to its end and tells whether it succeeded. The output is handed over even after a
// failure, so callers test the result before they use it.
bool runTool(const std::string& program, std::vector<std::string> args, std::string* out = nullptr) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = std::move(args);
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  if (out) *out = r.out;
  return r.ok();
}

// The page of the Windows-made volume whose conversion was paused, on a stick
// attached to the demo machine while the device model records it (asking the
// BitLocker engine) and the page is grabbed.
QImage pausedBitLockerPage() {
  // Holds the unpacked volume and the stick's image, and is deleted when this function returns.
  // The attached disk is backed by a file in it, so the detach below has to come first.
  QTemporaryDir dir;
  if (demoMachine().isEmpty() || !dir.isValid()) return {};
  const std::string folder = dir.path().toStdString();
  const std::string macsim = (QCoreApplication::applicationDirPath() + QStringLiteral("/macsim")).toStdString();
  const std::string root = (demoMachine() + QStringLiteral("/mac")).toStdString();
  // From here on the local names `volume` and `disk` hide the functions of the same names; the
  // recorded volume is looked up through a DeviceModule instead.
  const std::string volume = folder + "/bitlocker-paused/bitlk-partially-encrypted-aes-cbc-128.img";
  const std::string disk = folder + "/paused-stick.img";
  if (!runTool("tar", {"-xJf", VC_SOURCE_DIR "/tests/data/bitlocker/bitlocker-paused.tar.xz", "-C", folder})) return {};
  const uint64_t bytes = std::filesystem::file_size(volume);
  std::string attached;
  // Builds a GPT stick around the volume; each step needs the one before, and the first failure
  // ends the chain. The image is 4 MiB longer than the volume: the partition starts at sector
  // 2048, which is 1 MiB, and dd's seek=1 with 1 MiB blocks writes to that same place. A 100 MiB
  // volume thus fills 1 to 101 MiB of a 104 MiB image, with room left for the backup GPT at the
  // end, which notrunc keeps dd from cutting off.
  if (!runTool("truncate", {"-s", std::to_string(bytes + (4u << 20)), disk}) ||
      !runTool("sgdisk", {"-n", "1:2048:+" + std::to_string(bytes / 1024) + "K", "-t", "1:0700", disk}) ||
      !runTool("dd", {"if=" + volume, "of=" + disk, "bs=1M", "seek=1", "conv=notrunc,sparse", "status=none"}) ||
      !runTool(macsim, {"attach", disk, "--external", "--name", "Paused Stick", "--root", root}, &attached) ||
      attached.rfind("/dev/", 0) != 0) {
    return {};
  }
  while (!attached.empty() && attached.back() == '\n') attached.pop_back();
  // Drops the five characters of "/dev/", which the check above has made sure of. An output of
  // "/dev/disk7" and a line break becomes "disk7", and its only partition is then looked up as
  // "disk7s1".
  const std::string id = attached.substr(5);
  std::optional<UIVolumeEntry> paused;
  DeviceModule::Services services;
  services.bitLocker = BitLockerDetector::Engine();
  DeviceModule device(services);
  for (const UIDiskEntry& d : device.GetAllDiskInfoResume())
    for (const UIVolumeEntry& v : d.pArrVolume)
      if (v.diskIdentifier == id + "s1") paused = v;
  QImage shot;
  if (paused) {
    shot = pageOf([&paused](const DiskFunctionEnvironment& env) {
      return std::make_unique<DiskFunctionContainerViewController>(std::make_shared<const UIVolumeEntry>(*paused),
                                                                   DiskType::volume, env);
    });
  }
  // Runs whether or not the volume was found, so the stick does not stay on the demo machine for
  // the pictures made after this one. It follows the grab because the page is to be drawn with the
  // stick attached.
  runTool(macsim, {"detach", id, "--root", root});
  return shot;
}

GalleryRegistration entrancePages([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("main/FunctionEntrance/systemDisk"), [] { return diskPage("disk0"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/externalDisk"), [] { return diskPage("disk2"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/mbrStick"), [] { return diskPage("disk3"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/apfsSystemVolume"), [] { return volumePage("Macintosh HD"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/apfsDataVolume"), [] { return volumePage("Macintosh HD - Data"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/fat32VolumeFirstRun"), [] { return volumePage("WINDATA", true); });
  r.addImage(QStringLiteral("main/FunctionEntrance/exfatVolume"), [] { return volumePage("Photos 2024"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/ntfsVolume"), [] { return volumePage("Windows Data"); });
  r.addImage(QStringLiteral("main/FunctionEntrance/lockedBitLockerVolume"), [] { return pageOfVolume(demoStick(false)); });
  r.addImage(QStringLiteral("main/FunctionEntrance/unlockedBitLockerVolume"), [] { return pageOfVolume(demoStick(true)); });
  // The click is passed as the step before the grab, so it reaches the unlock button only after
  // the page has settled.
  r.addImage(QStringLiteral("main/FunctionEntrance/lockedBitLockerVolumeTipStrip"), [] {
    return pageOfVolume(demoStick(false), false, [](DiskFunctionEntranceViewController& page) {
      vc::kit::Simulate::click(page.rowView(EntranceLayout::Row::diskTurnOff)->unlockButton());
    });
  });
  r.addImage(QStringLiteral("main/FunctionEntrance/pausedWindowsBitLockerVolume"), [] { return pausedBitLockerPage(); });
  // Here the container is made with a null disk on purpose, so a real page is grabbed. That
  // differs from diskPage() with an unknown identifier, which makes no container and gives no
  // picture.
  r.addImage(QStringLiteral("main/FunctionEntrance/deviceLeftTheModel"), [] {
    return pageOf([](const DiskFunctionEnvironment& env) {
      return std::make_unique<DiskFunctionContainerViewController>(std::shared_ptr<const UIDiskEntry>(), DiskType::disk,
                                                                   env);
    });
  });
});

}  // namespace
