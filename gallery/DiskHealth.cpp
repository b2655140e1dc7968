// The health sheet in its states, with SMART records that the real engine
// read from the demo machine's disks, and the duplicate-files page.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "DemoMachine.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/ProcessRunner.h"
#include "View/CanTruncatedTextField.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/View/CheckAccessView.h"
#include "ViewController/Main/Bottom/DuplicateFiles/DuplicateFilesViewController.h"

namespace {

// Looks a disk up by identifier in a list that is read once and then kept, and returns a copy.
// While the list is empty each call tries to read it again; with no demo machine, or an unknown
// identifier, the result is empty and callers have to allow for that.
std::optional<UIDiskEntry> demoDisk(const std::string& id) {
  static std::vector<UIDiskEntry> list;
  // demoMachine() is asked first because it also sets MACSIM_ROOT, which has to be in place before
  // the disks are read.
  if (list.empty() && !demoMachine().isEmpty()) list = DeviceModule().GetAllDiskInfoResume();
  for (const UIDiskEntry& d : list)
    if (d.diskIdentifier == id) return d;
  return std::nullopt;
}

// Rewrites a disk's SMART record by running macsim on the demo machine. For disk2 and "failing"
// the arguments are: smart disk2 failing --root, then the "mac" folder. The caller makes sure that
// the machine exists.
void macsimSmart(const std::string& disk, const std::string& preset) {
  vc::ProcessSpec spec;
  spec.program = (QCoreApplication::applicationDirPath() + QStringLiteral("/macsim")).toStdString();
  spec.args = {"smart", disk, preset, "--root", (demoMachine() + QStringLiteral("/mac")).toStdString()};
  vc::ProcessRunner::shared().run(spec);
}

// What the engine reads of `disk` with the SMART preset `preset` (the disk
// gets its healthy record back afterwards).
std::optional<DiskHealthSmartInfo> record(const std::string& disk, const std::string& preset = "healthy") {
  // Without a demo machine there is no root folder to hand to macsim and nothing of its disks to
  // read.
  if (demoMachine().isEmpty()) return std::nullopt;
  if (preset != "healthy") macsimSmart(disk, preset);
  std::optional<DiskHealthSmartInfo> info = DiskHealthCore().getDiskSmartInfo(disk);
  // The machine is shared by the pictures, and a read with the "healthy" preset writes nothing
  // beforehand. It counts on the record being healthy already, so leaving this step out would let
  // one picture's failing or hot disk show up in a later one.
  if (preset != "healthy") macsimSmart(disk, "healthy");
  return info;
}

// Keeps the event loop turning for at least `ms` milliseconds, in slices of up to 20 ms, so
// timers, animations and queued results can go on. A plain sleep would hold them up.
void settle(int ms = 150) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A sheet over `disks` (none: the picture shows what a step gives it). The access checks answer as `sip` and `driver` say.
std::unique_ptr<DiskHealthViewController> sheet(bool sip = true, bool driver = true,
                                                std::function<std::vector<UIDiskEntry>()> disks = {}) {
  DiskHealthEnvironment env;
  env.sidebarDisks = disks ? disks : [] { return std::vector<UIDiskEntry>{}; };
  // These two answers choose the access panel: sip false is used for the check_access_sip picture,
  // sip true with driver false for the extension one. With both true, the default, the checks
  // pass.
  env.checkSIPStatus = [sip](const std::string&) { return sip; };
  env.checkATASmartDriverIsRunning = [driver] { return driver; };
  // A set-up asked for in a picture fails without touching the machine.
  env.installATASmartDriver = [] { return false; };
  env.loadATASmartDriver = [] {};
  env.sendInfo = [](const std::string&, const std::string&, const std::string&) {};
  auto s = std::make_unique<DiskHealthViewController>(env);
  s->resize(DiskHealthViewController::kWidth, DiskHealthViewController::kHeight);
  return s;
}

// Leaves the label as it was when the disk cannot be found.
void label(DiskHealthViewController& s, const std::string& disk) {
  if (std::optional<UIDiskEntry> d = demoDisk(disk))
    s.currentDiskLabel()->setTextWithEllipsis(s.getCurrentDiskLabelValue(*d));
}

// Returns the preparation step instead of doing it. Disk and preset are captured by value, so the
// strings are still there when the step runs. The record goes into the sheet directly, without the
// sheet's own reading of the disk, and it may be empty.
GalleryRegistry::Prepare showing(const std::string& disk, const std::string& preset) {
  return [disk, preset](QWidget& w) {
    auto& s = static_cast<DiskHealthViewController&>(w);
    label(s, disk);
    s.setDiskHealthSmartInfo(record(disk, preset));
    settle();
  };
}

}  // namespace

static GalleryRegistration diskHealth([](GalleryRegistry& r) {
  r.add("health/DiskHealth/loading", [] { return sheet(); },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          label(s, "disk0");
          // Started by hand and given no record, so nothing ends the loading state. The longer
          // wait of 400 ms lets the animation get under way before the picture.
          s.startLoadingAnimation();
          settle(400);
        });
  r.add("health/DiskHealth/healthy_ata", [] { return sheet(); }, showing("disk2", "healthy"));
  // The close button above the title, under the pointer.
  r.add("health/DiskHealth/close_hovered", [] { return sheet(); }, [](QWidget& w) {
    // Calls the step that showing() returns at once on this widget. The pointer enters last, after
    // the sheet has settled with its record.
    showing("disk2", "healthy")(w);
    vc::kit::Simulate::enter(static_cast<DiskHealthViewController&>(w).systemCloseButton());
  });
  r.add("health/DiskHealth/failing_ata", [] { return sheet(); }, showing("disk2", "failing"));
  r.add("health/DiskHealth/hot_ata", [] { return sheet(); }, showing("disk2", "hot"));
  r.add("health/DiskHealth/nvme", [] { return sheet(); }, showing("disk0", "healthy"));
  r.add("health/DiskHealth/failing_nvme", [] { return sheet(); }, showing("disk0", "failing"));
  r.add("health/DiskHealth/not_supported", [] { return sheet(); },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          label(s, "disk3");
          s.isShowDiskHealthNotSupportView(true);
          settle();
        });
  r.add("health/DiskHealth/check_access_sip", [] { return sheet(false, false); },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          // Sets the disk and no record, unlike showing(), so what appears depends on the access
          // answers that the sheet was made with.
          s.setCurrentDiskEntry(demoDisk("disk2"));
          settle();
        });
  r.add("health/DiskHealth/check_access_extension", [] { return sheet(true, false); },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          s.setCurrentDiskEntry(demoDisk("disk2"));
          settle();
        });
  // "Pendding" could not install the extension: the panel says so.
  r.add("health/DiskHealth/check_access_setup_failed", [] { return sheet(true, false); },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          s.setCurrentDiskEntry(demoDisk("disk2"));
          settle();
          s.buttonClicked(s.checkAccessView()->penddingButton());
          // The set-up's failure may arrive later, so events are run in steps of 50 ms until the
          // sheet reports it. After about 8 seconds the wait ends anyway, so a picture cannot hang
          // the gallery.
          QElapsedTimer clock;
          clock.start();
          while (!s.driverSetupFailed() && clock.elapsed() < 8000) settle(50);
          settle();
        });
  // The whole road: the screen lists the demo disks that report SMART,
  // reads the first one and the user opens the list.
  r.add("health/DiskHealth/disk_list",
        [] {
          return sheet(true, true, [] {
            std::vector<UIDiskEntry> disks;
            // The order here is the order of the list, so disk2 comes first. A disk that is not
            // found is left out.
            for (const char* id : {"disk2", "disk3", "disk0"})
              if (auto d = demoDisk(id)) disks.push_back(*d);
            return disks;
          });
        },
        [](QWidget& w) {
          auto& s = static_cast<DiskHealthViewController&>(w);
          label(s, "disk2");
          // Both conditions are needed: the loading view alone could be absent because loading has
          // not begun, and entries alone could be there while the first disk is still being read.
          // The arrow is pressed once both are settled or 8 seconds have passed.
          QElapsedTimer clock;
          clock.start();
          while ((s.diskEntries().empty() || s.isLoadingViewAdded()) && clock.elapsed() < 8000) settle(50);
          s.verticalArrowButtonClicked();
          settle();
        });
  // The two page pictures differ only in what isInstalledApp answers. The answer is fixed whatever
  // application is asked about, so they look the same whether or not the application is on this
  // computer.
  r.add("health/DuplicateFiles/page", [] {
    DuplicateFilesViewController::Workspace none;
    none.isInstalledApp = [](const QString&) { return false; };
    return std::make_unique<DuplicateFilesViewController>(nullptr, nullptr, nullptr, none);
  });
  r.add("health/DuplicateFiles/installed", [] {
    DuplicateFilesViewController::Workspace installed;
    installed.isInstalledApp = [](const QString&) { return true; };
    return std::make_unique<DuplicateFilesViewController>(nullptr, nullptr, nullptr, installed);
  });
});
