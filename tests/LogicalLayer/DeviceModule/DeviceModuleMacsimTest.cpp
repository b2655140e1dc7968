// The device module against the simulated Mac: the real enumerator, the real
// tools and the real clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "FakeServices.h"
#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/ScriptedTools.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"
#include "support/MacsimMachine.h"

using namespace vctest;

namespace {

// Passes run the real tools; under a sanitizer on a busy machine they are slow.
constexpr std::chrono::seconds kPassesBound{180};

// Counts the scans the module makes, so a test can let passes go by.
class CountedScans {
 public:
  DeviceModule::DiskSource source() {
    return [this] {
      auto disks = TwkDiskDevice().getAllDiskInfo();
      std::lock_guard lock(m_);
      ++scans_;
      cv_.notify_all();
      return disks;
    };
  }
  int scans() {
    std::lock_guard lock(m_);
    return scans_;
  }
  bool waitFor(int n) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, kPassesBound, [&] { return scans_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int scans_ = 0;
};

struct OnMacsim {
  explicit OnMacsim(MacsimMachine::Kind kind) : machine(kind) {
    DeviceModule::Services services;
    services.diskSource = scans.source();
    services.nfs = std::make_shared<FakeNfsService>();
    module = std::make_unique<DeviceModule>(services);
    module->setDevChangeCallback(reports.callback());
  }
  // Waits for report n, then for a further whole pass that must not report
  // again (its scan ends before the next one's does).
  DeviceModule::DiskList reportedOnce(size_t n) {
    EXPECT_TRUE(reports.waitFor(n, kPassesBound));
    const int after = scans.scans();
    EXPECT_TRUE(scans.waitFor(after + 2));
    EXPECT_EQ(reports.count(), n);
    return reports.count() >= n ? reports.at(n - 1) : DeviceModule::DiskList();
  }

  MacsimMachine machine;
  CountedScans scans;
  Reports reports;
  std::unique_ptr<DeviceModule> module;  // stopped before the machine goes
};

// Every report carries the nodes of a fresh scan: new disks (2) and new
// volumes (0), whatever changed.
void ExpectFreshScanTypes(const DeviceModule::DiskList& disks) {
  for (const UIDiskEntry& disk : disks) {
    EXPECT_EQ(disk.type, 2) << disk.diskIdentifier.value_or("?");
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      EXPECT_EQ(volume.type, 0) << volume.diskIdentifier.value_or("?");
    }
  }
}

const UIVolumeEntry* VolumeNamed(const UIDiskEntry& disk, const std::string& name) {
  auto it = std::find_if(disk.pArrVolume.begin(), disk.pArrVolume.end(),
                         [&](const UIVolumeEntry& v) { return v.volumeName == name; });
  return it == disk.pArrVolume.end() ? nullptr : &*it;
}

}  // namespace

TEST(DeviceModuleOnMacsim, AttachDetachAndRenameAreEachReportedOnce) {
  OnMacsim m(MacsimMachine::Kind::Demo);
  m.module->InitEnv();
  DeviceModule::DiskList initial = m.module->GetAllDiskInfo();
  ASSERT_EQ(DiskIds(initial), (std::vector<std::string>{"disk0", "disk2", "disk3"}));
  EXPECT_TRUE(initial[0].isRunningSystem);
  EXPECT_EQ(m.module->GetRuningOSVolume(), "disk1s1");

  std::filesystem::copy_file(m.machine.path("images/stick.img"), m.machine.path("images/usb.img"));
  const std::string attached = m.machine.attach(m.machine.path("images/usb.img"));
  ASSERT_EQ(attached, "disk4");
  DeviceModule::DiskList withUsb = m.reportedOnce(1);
  ASSERT_EQ(DiskIds(withUsb), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4"}));
  ExpectFreshScanTypes(withUsb);
  EXPECT_EQ(withUsb[3].partionMap, "Master Boot Record");
  EXPECT_TRUE(withUsb[3].isExternal);

  ASSERT_TRUE(m.machine.macsim({"detach", "disk4"}).ok());
  DeviceModule::DiskList withoutUsb = m.reportedOnce(2);
  EXPECT_EQ(DiskIds(withoutUsb), (std::vector<std::string>{"disk0", "disk2", "disk3"}));
  ExpectFreshScanTypes(withoutUsb);

  ASSERT_TRUE(m.machine.run("diskutil", {"rename", "disk2s2", "RENAMED"}).ok());
  DeviceModule::DiskList renamed = m.reportedOnce(3);
  ASSERT_EQ(renamed.size(), 3u);
  ExpectFreshScanTypes(renamed);
  const UIVolumeEntry* volume = VolumeNamed(renamed[1], "RENAMED");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->mountPoint, m.machine.path("Volumes/RENAMED"));
  EXPECT_FALSE(VolumeNamed(renamed[1], "WINDATA"));
  m.module->UninitEnv();
}

TEST(DeviceModuleOnMacsim, NoDiskReportsAnEmptyListAndStopsAtOnce) {
  OnMacsim m(MacsimMachine::Kind::Empty);
  m.module->InitEnv();
  EXPECT_TRUE(m.module->GetAllDiskInfo().empty());
  ASSERT_TRUE(m.reports.waitFor(1, kPassesBound));
  EXPECT_TRUE(m.reports.at(0).empty());
  const auto start = std::chrono::steady_clock::now();
  m.module->UninitEnv();  // the monitor sleeps its minute
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A disk tool that hangs in the middle of a scan (the first `info` once the
// test arms it) must not hold StopDevMonitor: the stop ends the running tool,
// starts no further one, and the cut scan is neither installed nor reported.
TEST(DeviceModuleOnMacsim, StopEndsAHangingToolAndTheScanAtOnce) {
  MacsimMachine machine(MacsimMachine::Kind::Demo);
  ScriptedTools tools;
  for (const auto& e : std::filesystem::directory_iterator(MacsimMachine::toolsFolder())) {
    if (e.path().filename() != "diskutil") std::filesystem::create_symlink(e.path(), tools.file(e.path().filename()));
  }
  const std::string armed = tools.file("armed");
  const std::string hung = tools.file("hung");
  tools.add("diskutil", "if [ \"$1\" = info ] && [ -e '" + armed + "' ] && [ ! -e '" + hung + "' ]; then\n"
                        "  echo $$ > '" + hung + ".new'; mv '" + hung + ".new' '" + hung + "'; exec sleep 30\nfi\n"
                        "exec '" + MacsimMachine::toolsFolder() + "/diskutil' \"$@\"");
  Reports reports;
  DeviceModule module([] {
    DeviceModule::Services services;
    services.nfs = std::make_shared<FakeNfsService>();
    return services;
  }());
  module.setDevChangeCallback(reports.callback());
  module.InitEnv();
  ASSERT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3"}));

  vctest::writeFile(armed, "");
  const auto giveUp = std::chrono::steady_clock::now() + kPassesBound;
  while (!std::filesystem::exists(hung) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(hung));
  const pid_t sleeper = std::stoi(vctest::readFile(hung));
  const size_t reportsBefore = reports.count();

  const auto start = std::chrono::steady_clock::now();
  module.UninitEnv();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(::kill(sleeper, 0) != 0 && errno == ESRCH) << "the hanging tool still runs";
  EXPECT_EQ(reports.count(), reportsBefore) << "a scan cut short was reported";
  EXPECT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3"}));

  // A monitor started again scans as before.
  ::unlink(armed.c_str());
  module.InitEnv();
  EXPECT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3"}));
  module.UninitEnv();
}
