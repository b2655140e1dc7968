/*
 * Drives a DeviceModule's monitor pass by pass and checks what each pass scans, reports and
 * releases. Scripted disks stand in for the machine, and a step clock holds the monitor in its
 * sleep, so a test changes the disks while the monitor stands still and then lets a pass run. The
 * usual order is InitEnv, a wait for the first sleep, a new disk script, then nextPass. The sleep
 * a pass ends in tells how it went: 100 ms after a normal pass, 200 ms after a dropped scan, 1000
 * ms while paused, 60000 ms when no disk was found.
 */
#include <gtest/gtest.h>

#include <future>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"
#include "support/Countdown.h"

using namespace vctest;
using std::chrono::milliseconds;

namespace {

std::optional<DiskList> System() {
  return DiskList{Disk("disk0", {Container("disk1", {ApfsVolume("disk1s1", "System", "/")})})};
}

// Builds on a fresh System() list, so the stick is the last entry and sits at index 1 behind
// disk0. Only the mount point can vary; the identifier stays disk4s1, which lets a test change a
// volume without replacing it.
std::optional<DiskList> WithStick(const std::string& stickMount = "/Volumes/STICK") {
  DiskList disks = *System();
  disks.push_back(Disk("disk4", {Partition("disk4s1", "MS-DOS (FAT32)", stickMount, "STICK")}, true,
                       "FDisk_partition_scheme"));
  return disks;
}

// A module over scripted disks whose monitor sleeps until the test says.
struct Monitored {
  // With no events the module has no change source and scans on every pass. The report callback is
  // set here, before a test calls InitEnv, so the first pass can already report.
  explicit Monitored(ScriptedDisks::Machine machine, std::shared_ptr<vc::DiskEvents> events = nullptr)
      : disks(std::move(machine)) {
    nfs = std::make_shared<FakeNfsService>();
    clock = std::make_shared<StepClock>();
    DeviceModule::Services services;
    services.diskSource = disks.source();
    services.diskEvents = std::move(events);
    services.nfs = nfs;
    services.clock = clock;
    module = std::make_unique<DeviceModule>(services);
    module->setDevChangeCallback(reports.callback());
  }
  // Lets the pass after the current sleep run; answers the sleep it ends in.
  std::optional<milliseconds> nextPass() {
    // The count has to be read before the release: afterwards the monitor may already have reached
    // its next sleep, and n + 1 would then name one that never comes. After waitForSleep(1), for
    // example, n is 1 and the call waits for sleep 2.
    size_t n = clock->sleepCount();
    clock->release();
    return clock->waitForSleep(n + 1);
  }

  // The order of these members matters. They are destroyed in reverse, so module goes first, while
  // the disks, the clock and the reports that its callback fills still exist.
  ScriptedDisks disks;
  std::shared_ptr<FakeNfsService> nfs;
  std::shared_ptr<StepClock> clock;
  Reports reports;
  std::unique_ptr<DeviceModule> module;
};

}  // namespace

TEST(DeviceMonitor, ReportsTheWholeListOncePerChange) {
  Monitored m(System);
  m.module->InitEnv();
  EXPECT_EQ(m.clock->waitForSleep(1), milliseconds(100));
  EXPECT_EQ(m.disks.scans(), 2) << "InitEnv's scan and the first pass's";
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(m.reports.count(), 0u) << "no change, no report";

  m.disks.set([] { return WithStick(); });
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  ASSERT_EQ(m.reports.count(), 1u);
  DeviceModule::DiskList attached = m.reports.at(0);
  EXPECT_EQ(DiskIds(attached), (std::vector<std::string>{"disk0", "disk4"}));
  EXPECT_EQ(attached[1].type, 2) << "a new disk node";
  EXPECT_EQ(attached[1].pArrVolume.at(0).type, 0) << "a new volume node";
  EXPECT_EQ(attached[1].partionMap, "Master Boot Record");
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(m.reports.count(), 1u);

  // The same disks and identifiers with one mount point changed: that alone counts as a change,
  // and the report again holds the whole list, so the stick is still at index 1.
  m.disks.set([] { return WithStick("/Volumes/RENAMED"); });
  m.nextPass();
  ASSERT_EQ(m.reports.count(), 2u);
  EXPECT_EQ(m.reports.at(1)[1].pArrVolume.at(0).mountPoint, "/Volumes/RENAMED");

  m.disks.set(System);
  m.nextPass();
  ASSERT_EQ(m.reports.count(), 3u);
  EXPECT_EQ(DiskIds(m.reports.at(2)), std::vector<std::string>{"disk0"});
  EXPECT_EQ(m.module->GetAllDiskInfo().size(), 1u);
  m.module->UninitEnv();
}

// With a change source, a pass scans only when it tells of a change, when a
// pause kept a scan from being used, or when the last scan is kSafetyScan old.
TEST(DeviceMonitor, ScansOnlyWhenToldAfterAPauseOrWhenTheLastScanIsOld) {
  auto events = std::make_shared<ManualEvents>();
  Monitored m(System, events);
  m.module->InitEnv();
  EXPECT_EQ(m.clock->waitForSleep(1), milliseconds(100));
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(m.disks.scans(), 2) << "InitEnv's scan and the first pass's only";

  // No scan while the change is under way: it could see half of it.
  m.disks.set([] { return WithStick(); });
  // A change that is told but still under way postpones the scan without losing it: the count
  // stays at 2, and once the change is over the next pass scans with no second call to change().
  events->underWay(true);
  events->change();
  m.nextPass();
  EXPECT_EQ(m.disks.scans(), 2);
  events->underWay(false);
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(m.disks.scans(), 3);
  ASSERT_EQ(m.reports.count(), 1u);
  EXPECT_EQ(DiskIds(m.reports.at(0)), (std::vector<std::string>{"disk0", "disk4"}));
  m.nextPass();
  EXPECT_EQ(m.disks.scans(), 3);

  // A change nobody told of (the source missed it) is found by the safety scan.
  m.disks.set(System);
  // Two steps probe the edge of the limit: one millisecond short of kSafetyScan the count stays at
  // 3, and the missing millisecond brings the fourth scan.
  m.clock->advance(DeviceModule::kSafetyScan - milliseconds(1));
  m.nextPass();
  EXPECT_EQ(m.disks.scans(), 3);
  m.clock->advance(milliseconds(1));
  m.nextPass();
  EXPECT_EQ(m.disks.scans(), 4);
  ASSERT_EQ(m.reports.count(), 2u);
  EXPECT_EQ(DiskIds(m.reports.at(1)), std::vector<std::string>{"disk0"});

  // A task's change made while the monitor was paused: the first pass after
  // the resume scans, told or not.
  m.module->PauseDevMonitor();
  EXPECT_EQ(m.nextPass(), milliseconds(1000));
  // Set without a call to change(), so only the pause can be the reason for the fifth scan. That
  // scan settles it, and the pass after it does not scan again.
  m.disks.set([] { return WithStick(); });
  m.module->ResumeDevMonitor();
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(m.disks.scans(), 5);
  EXPECT_EQ(m.reports.count(), 3u);
  m.nextPass();
  EXPECT_EQ(m.disks.scans(), 5);
  m.module->UninitEnv();
}

// A change told while a scan runs may have cut it in two (a detached disk
// still listed, its volumes gone): that scan is not reported, the next pass
// scans again, and the change gives one report. Changes that never stop are
// still reported after a few dropped scans.
TEST(DeviceMonitor, AScanThatAChangeCutsInTwoIsNotReported) {
  auto events = std::make_shared<ManualEvents>();
  Monitored m(System, events);
  m.module->InitEnv();
  m.clock->waitForSleep(1);
  int scans = 0;
  // The local counter starts with this script, unlike m.disks.scans(), which also counts the scans
  // before it. Call 1 returns disk4 with its storages emptied; later calls return disk0 alone.
  // WithStick() builds new entries each time, so clearing them touches no other list.
  m.disks.set([&]() -> std::optional<DiskList> {
    if (++scans > 1) return System();
    events->change();  // the disk goes while the tools run
    DiskList cut = *WithStick();
    cut.back()->allStorages->clear();
    return cut;
  });
  // This change starts the scan; the one told inside the scan marks it as cut and makes the next
  // pass scan again.
  events->change();
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(m.reports.count(), 0u) << "the cut scan";
  m.nextPass();
  EXPECT_EQ(scans, 2);
  // The second scan equals the list from before the change. Had the cut list been installed, disk4
  // would now show up as removed and give a report.
  EXPECT_EQ(m.reports.count(), 0u) << "nothing changed in the end";
  m.nextPass();
  EXPECT_EQ(scans, 2);

  m.disks.set([] { return WithStick(); });
  // From here on each scan counts as cut. The first kCutScanLimit passes stay silent, and the one
  // after them reports its scan although changes go on.
  events->endless();
  for (int pass = 0; pass < DeviceModule::kCutScanLimit; ++pass) m.nextPass();
  EXPECT_EQ(m.reports.count(), 0u);
  m.nextPass();
  ASSERT_EQ(m.reports.count(), 1u);
  EXPECT_EQ(DiskIds(m.reports.at(0)), (std::vector<std::string>{"disk0", "disk4"}));
  m.module->UninitEnv();
}

// Whether or not a change source tells of changes.
TEST(DeviceMonitor, NoDiskIsReportedAsAnEmptyListEveryMinute) {
  // Both pointers are spelled out as the base type because a braced list in a range-for must
  // deduce a single element type.
  for (auto events : {std::shared_ptr<vc::DiskEvents>(), std::shared_ptr<vc::DiskEvents>(std::make_shared<ManualEvents>())}) {
    SCOPED_TRACE(events ? "change source" : "a scan every pass");
    Monitored m([] { return std::nullopt; }, events);
    m.module->InitEnv();
    EXPECT_EQ(m.clock->waitForSleep(1), milliseconds(60000));
    EXPECT_EQ(m.nextPass(), milliseconds(60000));
    // One report for each of the two passes, although nothing changed between them: an empty
    // result is repeated, while an unchanged list of disks is not.
    ASSERT_EQ(m.reports.count(), 2u);
    EXPECT_TRUE(m.reports.at(0).empty());
    EXPECT_TRUE(m.reports.at(1).empty());

    // Even with a change source nothing is told here, yet the next pass finds the disk: after a
    // scan without disks the monitor looks again by itself.
    m.disks.set(System);
    EXPECT_EQ(m.nextPass(), milliseconds(100));
    ASSERT_EQ(m.reports.count(), 3u);
    EXPECT_EQ(DiskIds(m.reports.at(2)), std::vector<std::string>{"disk0"});
    m.module->UninitEnv();
  }
}

TEST(DeviceMonitor, PauseDuringAScanDropsItUntilResumed) {
  Monitored m(System);
  m.module->InitEnv();
  m.clock->waitForSleep(1);
  m.disks.set([] { return WithStick(); });
  // The hold must be armed before the release, or the scan could finish before the pause. waitHeld
  // then proves that the pause falls inside the scan.
  m.disks.holdNextScan();
  m.clock->release();
  ASSERT_TRUE(m.disks.waitHeld());
  m.module->PauseDevMonitor();
  m.module->PauseDevMonitor();
  m.disks.releaseScan();
  EXPECT_EQ(m.clock->waitForSleep(2), milliseconds(200)) << "the scan finished and was dropped";
  const int scans = m.disks.scans();
  EXPECT_EQ(m.nextPass(), milliseconds(1000));
  EXPECT_EQ(m.nextPass(), milliseconds(1000));
  EXPECT_EQ(m.disks.scans(), scans) << "no scan while paused";
  EXPECT_EQ(m.reports.count(), 0u);
  EXPECT_EQ(m.module->GetAllDiskInfo().size(), 1u) << "the dropped scan was not installed";

  m.module->ResumeDevMonitor();  // one resume ends both pauses
  // The stick is not lost with the dropped scan: the model still holds disk0 alone, so the new
  // scan differs from it and is reported.
  EXPECT_EQ(m.nextPass(), milliseconds(100));
  ASSERT_EQ(m.reports.count(), 1u);
  EXPECT_EQ(DiskIds(m.reports.at(0)), (std::vector<std::string>{"disk0", "disk4"}));
}

TEST(DeviceMonitor, PauseDuringAScanThatFindsNoDiskStillReportsIt) {
  Monitored m(System);
  m.module->InitEnv();
  m.clock->waitForSleep(1);
  m.disks.set([] { return std::nullopt; });
  m.disks.holdNextScan();
  m.clock->release();
  ASSERT_TRUE(m.disks.waitHeld());
  m.module->PauseDevMonitor();
  m.disks.releaseScan();
  // Finding no disk outranks the pause: the pass ends in the 60000 ms sleep and reports, where a
  // scan that found disks would be dropped with a 200 ms sleep.
  EXPECT_EQ(m.clock->waitForSleep(2), milliseconds(60000));
  ASSERT_EQ(m.reports.count(), 1u);
  EXPECT_TRUE(m.reports.at(0).empty());
}

TEST(DeviceMonitor, PauseDevMonitor2ReturnsOnceTheMonitorHasSeenThePause) {
  Monitored m(System);
  m.module->InitEnv();
  m.clock->waitForSleep(1);
  m.disks.holdNextScan();
  m.clock->release();
  ASSERT_TRUE(m.disks.waitHeld());
  // Runs on its own thread because the call blocks until the held scan ends, and it is this thread
  // that has to release that scan. The futures are declared after m, so their destructors, which
  // wait for the task, run before the module is destroyed.
  auto paused = std::async(std::launch::async, [&] { m.module->PauseDevMonitor2(); });
  EXPECT_EQ(paused.wait_for(milliseconds(50)), std::future_status::timeout) << "the scan is still running";
  m.disks.releaseScan();
  ASSERT_EQ(paused.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(m.clock->waitForSleep(2), milliseconds(200));

  // Once the monitor has ended nobody acknowledges; the wait must not hang.
  m.module->ResumeDevMonitor();
  m.module->UninitEnv();
  auto afterStop = std::async(std::launch::async, [&] { m.module->PauseDevMonitor2(); });
  EXPECT_EQ(afterStop.wait_for(kBound), std::future_status::ready);
}

TEST(DeviceMonitor, StopWakesTheMonitorFromItsMinuteSleep) {
  ScriptedDisks disks([] { return std::nullopt; });
  DeviceModule::Services services;
  services.diskSource = disks.source();
  DeviceModule module(services);  // the real clock
  Reports reports;
  module.setDevChangeCallback(reports.callback());
  module.InitEnv();
  ASSERT_TRUE(reports.waitFor(1));  // the monitor now sleeps 60 s
  const auto start = std::chrono::steady_clock::now();
  module.UninitEnv();
  // Half of the 60 s sleep leaves room for a slow machine, yet a stop that waited the sleep out
  // would still fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(disks.scans(), 2);
  EXPECT_EQ(module.GetAllDiskInfo().size(), 0u) << "the model stays readable";
}

TEST(DeviceMonitor, VanishedServedVolumesAreReleasedAfterTheLockIsDropped) {
  auto machine = [](bool withNtfs, bool withStick) {
    // Captures by copy because the returned script outlives the call that made it. disk2 keeps its
    // ExFAT partition in every variant, so without disk2s2 only a volume vanishes, not the disk.
    return [=]() -> std::optional<DiskList> {
      DiskList disks = *System();
      std::vector<std::shared_ptr<TwkStorageEntry>> storages = {Partition("disk2s1", "ExFAT", "/Volumes/X")};
      if (withNtfs) {
        auto ntfs = Partition("disk2s2", "Windows NT File System (NTFS)", "/nfs/disk2s2");
        ntfs->iMountState = TwkVolumeEntry::kMountedByNfsService;
        storages.push_back(ntfs);
      }
      disks.push_back(Disk("disk2", storages, true));
      if (withStick) {
        auto served = Partition("disk4s1", "Windows NT File System (NTFS)", "/nfs/disk4s1");
        served->iMountState = TwkVolumeEntry::kMountedByNfsService;
        disks.push_back(Disk("disk4", {served}, true));
      }
      return disks;
    };
  };
  Monitored m(machine(true, true));
  // The service's unmount callback runs on its own thread while the unmount
  // waits for it, and takes the model lock as the NTFS module does.
  m.nfs->onUnmount = [&](const std::string& id) {
    // If the monitor still held the model lock while it unmounts, UpdateLocalCache on this thread
    // could not finish and the wait below would run out.
    auto poll = std::async(std::launch::async, [&, id] {
      m.clock->passThrough(std::this_thread::get_id());
      m.module->PauseDevMonitor();
      auto fresh = Partition(id, "Windows NT File System (NTFS)");
      m.module->UpdateLocalCache(14, DeviceModule::kDevTypeVolume, fresh);
      m.module->ResumeDevMonitor();
    });
    if (poll.wait_for(kBound) != std::future_status::ready) {
      ADD_FAILURE() << "the unmount callback could not take the model lock";
      // Returning would not help: the destructor of a std::async future waits for its task, which
      // is stuck. _Exit ends the process without running destructors.
      std::_Exit(1);
    }
  };
  m.module->InitEnv();
  m.clock->waitForSleep(1);

  m.disks.set(machine(false, true));  // disk2s2 vanished from a disk still present
  m.nextPass();
  EXPECT_EQ(m.nfs->unmounted(), std::vector<std::string>{"disk2s2"});
  const size_t reportsAfterFirst = m.reports.count();
  EXPECT_GE(reportsAfterFirst, 1u);

  m.disks.set(machine(false, false));  // the whole disk4 pulled
  m.nextPass();
  EXPECT_EQ(m.nfs->unmounted(), (std::vector<std::string>{"disk2s2", "disk4s1"}));
  m.nextPass();
  EXPECT_EQ(m.nfs->unmounted().size(), 2u) << "released once";
  m.module->UninitEnv();
}

TEST(DeviceMonitor, ReleaseWaitsForAPassThatIsNotDropped) {
  auto served = [](bool present) {
    return [=]() -> std::optional<DiskList> {
      DiskList disks = *System();
      std::vector<std::shared_ptr<TwkStorageEntry>> storages = {Partition("disk2s1", "ExFAT", "/Volumes/X")};
      if (present) {
        auto ntfs = Partition("disk2s2", "Windows NT File System (NTFS)", "/nfs/disk2s2");
        ntfs->iMountState = TwkVolumeEntry::kMountedByNfsService;
        storages.push_back(ntfs);
      }
      disks.push_back(Disk("disk2", storages, true));
      return disks;
    };
  };
  Monitored m(served(true));
  m.module->InitEnv();
  m.clock->waitForSleep(1);
  m.disks.set(served(false));
  m.disks.holdNextScan();
  m.clock->release();
  ASSERT_TRUE(m.disks.waitHeld());
  m.module->PauseDevMonitor();
  m.disks.releaseScan();
  EXPECT_EQ(m.clock->waitForSleep(2), milliseconds(200));
  // The dropped scan already lacked disk2s2, but it never became the model, so the volume is still
  // held. The pass after the resume finds it missing again and releases it.
  EXPECT_TRUE(m.nfs->unmounted().empty());
  m.module->ResumeDevMonitor();
  m.nextPass();
  EXPECT_EQ(m.nfs->unmounted(), std::vector<std::string>{"disk2s2"});
}
