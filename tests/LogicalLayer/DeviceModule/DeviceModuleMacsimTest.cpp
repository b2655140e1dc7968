// The device module against the simulated Mac: the real enumerator, the real
// tools and the real clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "FakeServices.h"
#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/ScriptedTools.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"
#include "Platform/DiskEvents.h"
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

// The module scans through `scans` and learns of changes from the machine's
// change counter, as the application does: scanning on every pass instead,
// it could not tell a scan that a change cut in two and reported such a scan
// as well as the next one.
struct OnMacsim {
  explicit OnMacsim(MacsimMachine::Kind kind) : machine(kind) {
    DeviceModule::Services services;
    services.diskSource = scans.source();
    services.diskEvents = vc::DiskEvents::watchMachine(machine.root());
    services.nfs = std::make_shared<FakeNfsService>();
    module = std::make_unique<DeviceModule>(services);
    module->setDevChangeCallback(reports.callback());
  }
  // Waits for report n, then for a further whole pass that must not report
  // again (its scan ends before the next one's does). The machine is at
  // rest, so the test asks for those scans.
  DeviceModule::DiskList reportedOnce(size_t n) {
    EXPECT_TRUE(reports.waitFor(n, kPassesBound));
    for (int more = 0; more < 2; ++more) {
      const int after = scans.scans();
      vc::DiskEvents::announceChange(machine.root());
      EXPECT_TRUE(scans.waitFor(after + 1));
    }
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
  ASSERT_EQ(DiskIds(initial), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  EXPECT_TRUE(initial[0].isRunningSystem);
  EXPECT_EQ(m.module->GetRuningOSVolume(), "disk1s1");

  std::filesystem::copy_file(m.machine.path("images/stick.img"), m.machine.path("images/usb.img"));
  const std::string attached = m.machine.attach(m.machine.path("images/usb.img"));
  ASSERT_EQ(attached, "disk7");
  DeviceModule::DiskList withUsb = m.reportedOnce(1);
  ASSERT_EQ(DiskIds(withUsb), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6", "disk7"}));
  ExpectFreshScanTypes(withUsb);
  EXPECT_EQ(withUsb[3].partionMap, "Master Boot Record");
  EXPECT_TRUE(withUsb[3].isExternal);

  ASSERT_TRUE(m.machine.macsim({"detach", "disk7"}).ok());
  DeviceModule::DiskList withoutUsb = m.reportedOnce(2);
  EXPECT_EQ(DiskIds(withoutUsb), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  ExpectFreshScanTypes(withoutUsb);

  ASSERT_TRUE(m.machine.run("diskutil", {"rename", "disk2s2", "RENAMED"}).ok());
  DeviceModule::DiskList renamed = m.reportedOnce(3);
  ASSERT_EQ(renamed.size(), 6u);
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
  ASSERT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));

  vctest::writeFile(armed, "");
  vc::DiskEvents::announceChange(machine.root());  // a scan starts now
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
  EXPECT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));

  // A monitor started again scans as before.
  ::unlink(armed.c_str());
  module.InitEnv();
  EXPECT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  module.UninitEnv();
}

namespace {

// Real sleeps, but the safety scan never falls due: at rest, any tool run
// is the monitor's fault, and every scan answers a change.
class NoSafetyScanClock : public ProgressClock {
 public:
  uint64_t NowMs() override { return 0; }
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::milliseconds duration,
               const std::function<bool()>& done) override {
    return real_->WaitFor(lock, cv, duration, done);
  }

 private:
  const std::shared_ptr<ProgressClock> real_ = ProgressClock::System();
};

// The real tools. Records when each scan began (every scan begins with the
// volume-group listing) and, once armed, makes one change to the machine
// just before the n-th tool run: a scan that the change cuts in two.
class WatchedTools : public TwkToolRunner {
 public:
  using Clock = std::chrono::steady_clock;

  void arm(int at, std::function<void()> change) {
    std::lock_guard lock(m_);
    at_ = at;
    change_ = std::move(change);
  }
  bool fired() {
    std::lock_guard lock(m_);
    return !change_;
  }
  // The start of the last scan begun in (from, to); nothing when none was.
  std::optional<Clock::time_point> scanBegun(Clock::time_point from, Clock::time_point to) {
    std::lock_guard lock(m_);
    std::optional<Clock::time_point> last;
    for (const Clock::time_point at : scanStarts_) {
      if (at > from && at < to) last = at;
    }
    return last;
  }

  std::optional<vc::PlistValue> DoCommand(const std::string& line) override {
    const Running running(*this, line);
    return inner_->DoCommand(line);
  }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& line) override {
    const Running running(*this, line);
    return inner_->DoCommandInThread(line);
  }
  bool ExecuteCommand(const std::string& line) override {
    const Running running(*this, line);
    return inner_->ExecuteCommand(line);
  }
  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    const Running running(*this, program);
    return inner_->Run(program, arguments);
  }
  int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input) override {
    const Running running(*this, program);
    return inner_->RunWithInput(program, arguments, input);
  }

  // Waits until no tool has run for `quiet` (a scanning monitor starts its
  // next tool within a pass); false when that never happens.
  bool waitForRest(std::chrono::milliseconds quiet) {
    const auto giveUp = Clock::now() + kPassesBound;
    std::unique_lock lock(m_);
    while (Clock::now() < giveUp) {
      if (running_ == 0 && Clock::now() - lastEnd_ >= quiet) return true;
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lock.lock();
    }
    return false;
  }

 private:
  // One tool run: what it is, for the scan starts and the armed change.
  class Running {
   public:
    Running(WatchedTools& tools, const std::string& what) : tools_(tools) { tools_.started(what); }
    ~Running() { tools_.ended(); }

   private:
    WatchedTools& tools_;
  };

  void started(const std::string& what) {
    std::function<void()> change;
    {
      std::lock_guard lock(m_);
      ++running_;
      if (what.find("apfs listVolumeGroups") != std::string::npos) scanStarts_.push_back(Clock::now());
      if (!change_ || at_-- > 0) return;
      change = std::move(change_);
      change_ = nullptr;
    }
    change();
  }
  void ended() {
    std::lock_guard lock(m_);
    --running_;
    lastEnd_ = Clock::now();
  }

  const std::shared_ptr<TwkToolRunner> inner_ = TwkToolRunner::shared();
  std::mutex m_;
  int at_ = 0;
  std::function<void()> change_;
  std::vector<Clock::time_point> scanStarts_;
  int running_ = 0;
  Clock::time_point lastEnd_{};
};

const UIVolumeEntry* VolumeWithId(const DeviceModule::DiskList& disks, const std::string& id) {
  for (const UIDiskEntry& disk : disks) {
    for (const UIVolumeEntry& v : disk.pArrVolume) {
      if (v.diskIdentifier == id) return &v;
    }
  }
  return nullptr;
}

}  // namespace

// The module as the application makes it (the real tools and the machine's
// change source): at rest it starts no tool; each change made through
// macsim - by the disk tool, or by attaching and detaching - is reported
// once, as the whole new list, by a scan begun within 0.5 s of the change.
// (The scan's own tool runs come on top; on a busy machine they take longer
// than the monitor's reaction, so the test notes when the scan began.)
TEST(DeviceModuleOnMacsim, ChangesAreReportedPromptlyAndRestStartsNoTool) {
  MacsimMachine machine(MacsimMachine::Kind::Demo);
  std::filesystem::copy_file(machine.path("images/stick.img"), machine.path("images/usb.img"));
  Reports reports;
  auto tools = std::make_shared<WatchedTools>();
  DeviceModule module([&] {
    DeviceModule::Services services;
    services.runner = tools;
    services.nfs = std::make_shared<FakeNfsService>();
    services.clock = std::make_shared<NoSafetyScanClock>();
    return services;
  }());
  module.setDevChangeCallback(reports.callback());
  module.InitEnv();

  auto atRest = [&](const char* after) {
    ASSERT_TRUE(tools->waitForRest(std::chrono::milliseconds(500))) << "the monitor never came to rest " << after;
    machine.clearCalls();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(machine.calls().empty()) << machine.calls().size() << " tool runs at rest " << after;
  };
  atRest("after the start");

  using Check = std::function<bool(const DeviceModule::DiskList&)>;
  const struct {
    const char* what;
    std::function<bool()> change;
    Check seen;
  } changes[] = {
      {"attach", [&] { return machine.attach(machine.path("images/usb.img")) == "disk7"; },
       [](const auto& d) { return DiskIds(d) == std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6", "disk7"}; }},
      {"rename", [&] { return machine.run("diskutil", {"rename", "disk2s2", "RENAMED"}).ok(); },
       [](const auto& d) { return VolumeWithId(d, "disk2s2") && VolumeWithId(d, "disk2s2")->volumeName == "RENAMED"; }},
      {"unmount", [&] { return machine.run("diskutil", {"unmount", "disk3s1"}).ok(); },
       [](const auto& d) {
         return VolumeWithId(d, "disk3s1") && VolumeWithId(d, "disk3s1")->mountStatus == UIVolumeEntry::kNotMounted;
       }},
      {"mount", [&] { return machine.run("diskutil", {"mount", "disk3s1"}).ok(); },
       [](const auto& d) {
         return VolumeWithId(d, "disk3s1") && VolumeWithId(d, "disk3s1")->mountStatus != UIVolumeEntry::kNotMounted;
       }},
      {"detach", [&] { return machine.macsim({"detach", "disk7"}).ok(); },
       [](const auto& d) { return DiskIds(d) == std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}; }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const size_t before = reports.count();
    const auto start = WatchedTools::Clock::now();
    ASSERT_TRUE(c.change());
    const auto made = WatchedTools::Clock::now();
    ASSERT_TRUE(reports.waitFor(before + 1, kPassesBound));
    const auto scanBegun = tools->scanBegun(start, WatchedTools::Clock::now());
    ASSERT_TRUE(scanBegun) << "no scan since the change";
    EXPECT_LE(*scanBegun - made, std::chrono::milliseconds(500))
        << "the reporting scan began " << std::chrono::duration<double>(*scanBegun - made).count()
        << " s after the change";
    const DeviceModule::DiskList reported_ = reports.at(before);
    EXPECT_TRUE(c.seen(reported_));
    ExpectFreshScanTypes(reported_);
    atRest(c.what);
    EXPECT_EQ(reports.count(), before + 1) << "one change, one report";
  }
  module.UninitEnv();
}

// A detach that lands in the middle of a scan: the tools before it listed the
// disk, those after it find its volumes gone. That scan is not reported (it
// was, as a disk without volumes, and the next scan reported the detach
// again); the one change gives one report of the whole new list.
TEST(DeviceModuleOnMacsim, ADetachThatCutsAScanInTwoIsReportedOnce) {
  MacsimMachine machine(MacsimMachine::Kind::Demo);
  std::filesystem::copy_file(machine.path("images/stick.img"), machine.path("images/usb.img"));
  ASSERT_EQ(machine.attach(machine.path("images/usb.img")), "disk7");
  auto runner = std::make_shared<WatchedTools>();
  Reports reports;
  DeviceModule module([&] {
    DeviceModule::Services services;
    services.runner = runner;
    services.nfs = std::make_shared<FakeNfsService>();
    services.clock = std::make_shared<NoSafetyScanClock>();
    return services;
  }());
  module.setDevChangeCallback(reports.callback());
  module.InitEnv();
  ASSERT_EQ(DiskIds(module.GetAllDiskInfo()), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6", "disk7"}));

  runner->arm(12, [&machine] { EXPECT_TRUE(machine.macsim({"detach", "disk7"}).ok()); });
  vc::DiskEvents::announceChange(machine.root());  // look again (as after a write to a disk)
  ASSERT_TRUE(reports.waitFor(1, kPassesBound));
  EXPECT_TRUE(runner->fired());
  EXPECT_EQ(DiskIds(reports.at(0)), (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  ASSERT_TRUE(runner->waitForRest(std::chrono::milliseconds(500)));
  machine.clearCalls();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(machine.calls().empty()) << "at rest again";
  EXPECT_EQ(reports.count(), 1u);
  module.UninitEnv();
}
