// The installer maker's tasks through the task module: the listing (type 3)
// against a loopback catalog, and the installer task's parameter checks,
// among them which disks it agrees to erase on a macsim machine.
#include <gtest/gtest.h>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsInstallerTaskFactory.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsUDiskInstallerMake.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ProgressLog.h"
#include "support/CatalogServer.h"
#include "support/InstallerFixtures.h"
#include "support/MacsimMachine.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"

namespace {

// The lambdas capture by value because the environment is used after this function has returned.
OsInstallerEnvironment loopback(const std::string& catalog, bool reachable) {
  OsInstallerEnvironment env;
  env.catalogAddress = [catalog] { return std::optional<std::string>(catalog); };
  HardwareIdentity id;
  id.boardID = [] { return std::optional<std::string>("Mac-TEST"); };
  env.identity = id;
  env.reachable = [reachable] { return reachable; };
  return env;
}

}  // namespace

TEST(OsInstallerTasks, TheListingRunsThroughTheTaskModule) {
  vctest::CatalogServer server;
  // The product's title appears only in this distribution, which the catalog merely points to.
  // Finding "macOS Big Sur" in the result thus shows that both documents were read.
  server.put("/a.dist", {vctest::distribution({"macOS Big Sur", "11.7.10", "20G1427"})});
  server.put("/catalog", {vctest::catalogOf({{"a", vctest::catalogProduct(server.url("/a/InstallAssistant.pkg"),
                                                                           server.url("/a.dist"), 7e8, 5, "x")}})});
  // The server answers in both rounds; only the reachability flag differs, so the failure in the
  // second round comes from that check.
  for (bool reachable : {true, false}) {
    TaskModule::Environment env;
    env.engines.installer = std::make_shared<OsInstallerTaskFactory>(loopback(server.url("/catalog"), reachable));
    TaskModule module(env);
    vctest::ProgressLog log;
    module.setPgCallback(log.callback());
    std::vector<std::string> names;
    module.setOsInfoBack([&](const std::vector<std::shared_ptr<const MacOsProductEntry>>& products) {
      for (const auto& p : products) names.push_back(p->osName.value_or(""));
    });
    const uint64_t id = module.CreateTask(3);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(module.StartTask(id));
    // As a 32-bit value 0xFEFAFFF7 is -0x1050009. Being negative, it counts as final for
    // waitFinal(), whereas a 0 here would mean that no final value came in time.
    EXPECT_EQ(log.waitFinal(), reachable ? 100 : static_cast<int32_t>(0xFEFAFFF7)) << reachable;
    // The products arrive through a callback of their own that nothing here waits for, so the
    // pause gives it time before `names` is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(names, reachable ? std::vector<std::string>{"macOS Big Sur"} : std::vector<std::string>{});
  }
}

// Calls the task directly, without the module. `err` is shared by all the calls, so it is compared
// only after refusals.
TEST(OsInstallerTasks, TheInstallerTaskChecksItsParameters) {
  OsUDiskInstallerMake task({}, std::chrono::milliseconds(0));
  int64_t err = 0;
  EXPECT_TRUE(task.AddParameters(1, TaskParam::Number(5), &err));
  EXPECT_FALSE(task.AddParameters(2, TaskParam(), &err));
  EXPECT_EQ(err, -0x1050007);
  EXPECT_FALSE(task.AddParameters(3, TaskParam("/nonexistent/Install.pkg"), &err));
  EXPECT_EQ(err, -0x1050005);
  // "/" is a directory and still passes, so what this check turns on is that the path exists.
  EXPECT_TRUE(task.AddParameters(3, TaskParam("/"), &err));
  // Without a device model the target's size is unknown: too small.
  EXPECT_FALSE(task.AddParameters(4, TaskParam("/dev/disk4"), &err));
  EXPECT_EQ(err, -0x1050006);
  // A key the task does not know is refused rather than ignored.
  EXPECT_FALSE(task.AddParameters(9, TaskParam("x"), &err));
}

TEST(OsInstallerTasks, TheInstallerTaskErasesOnlyABigEnoughExternalDiskAwayFromTheRunningSystem) {
  vctest::MacsimMachine machine;
  // An image of exactly this size must be accepted, so the minimum is inclusive; `small` is 1 MiB
  // (1 << 20 bytes) below it.
  const uint64_t enough = OsUDiskInstallerMake::kMinTargetBytes;
  const std::string big = machine.attach(machine.makeImage("big.img", enough), true);
  const std::string inner = machine.attach(machine.makeImage("inner.img", enough), false);
  const std::string small = machine.attach(machine.makeImage("small.img", enough - (1 << 20)), true);
  // The system's own disk, seen as external (a Mac started from a USB disk).
  auto m = machine.machine();
  std::string system;
  for (auto& disk : m["disks"]) {
    // The comma joins both assignments under the one `if`. Clearing "internal" matters: otherwise
    // the disk could be refused as internal, and the running-system check would not be shown to
    // work.
    if (disk.value("image", "") == "images/internal.img") disk["internal"] = false, system = disk["id"];
  }
  machine.writeMachine(m);
  ASSERT_FALSE(system.empty());
  auto device = std::make_shared<DeviceModule>();
  // Started only after the disks are attached and the changed record is written, since the cases
  // below do not wait for a later scan.
  device->InitEnv();
  // Code 0 means accepted, with `err` left at its initial 0. "disk99" does not exist, so its size
  // is unknown and it is refused as too small, not with a code of its own.
  struct Case {
    std::string disk;
    int64_t code;
  } cases[] = {
      {big, 0},
      {inner, OsUDiskInstallerMake::kTargetInternal},
      {small, OsUDiskInstallerMake::kTargetTooSmall},
      {system, OsUDiskInstallerMake::kTargetRunningSystem},
      {"disk99", OsUDiskInstallerMake::kTargetTooSmall},
  };
  for (const Case& c : cases) {
    // A new task for each case keeps a target accepted earlier from affecting the next check.
    OsUDiskInstallerMake task({}, std::chrono::milliseconds(0));
    task.SetDeviceModule(device);
    int64_t err = 0;
    EXPECT_EQ(task.AddParameters(4, TaskParam("/dev/" + c.disk), &err), c.code == 0) << c.disk;
    EXPECT_EQ(err, c.code) << c.disk;
  }
  device->UninitEnv();
}
