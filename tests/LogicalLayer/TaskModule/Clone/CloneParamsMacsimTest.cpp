// The parameters of the two clone tasks through the task module on a macsim
// demo machine: which disks each accepts and the code of every refusal.
// Nothing is copied here.
#include <gtest/gtest.h>

#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/Clone/DiskClone.h"
#include "LogicalLayer/TaskModule/Clone/MacOsClone.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "support/MacsimMachine.h"

namespace {

using Params = std::vector<std::pair<int32_t, std::string>>;

// Both tests share this fixture. Each test gets its own machine, with three images attached next
// to the demo disks, and feeds table rows through add().
class CloneParams : public ::testing::Test {
 protected:
  void SetUp() override {
    big = machine.attach(machine.makeImage("big.img", 600ull << 20));
    // This is 384 MiB to the byte, so the row using it pins the boundary of the size check: an
    // equal target is taken.
    same = machine.attach(machine.makeImage("same.img", 402653184));  // disk2's size
    readOnly = machine.attach(machine.makeImage("readonly.img", 600ull << 20));
    auto m = machine.machine();
    // The disk has the same 600 MiB as `big`, so its refusal comes from the writable flag and not
    // from its size. The edit needs the identifier that attach() returned, so it follows the
    // attaching.
    for (auto& d : m["disks"]) {
      if (d.value("id", "") == readOnly) d["writable"] = false;
    }
    machine.writeMachine(m);
    // Read again only after the machine is written, so that the device model holds the new disks
    // and the cleared flag.
    device->GetAllDiskInfoResume();
    module.SetDeviceModule(device);
  }

  // The code of the first refused parameter, 0 when all were taken; the
  // task's disks are free again afterwards.
  int64_t add(uint64_t type, const Params& params) {
    const uint64_t task = module.CreateTask(type);
    EXPECT_NE(task, 0u);
    int64_t err = 0;
    for (const auto& [id, disk] : params) {
      // The call names no task, so each case creates its own just before. Stopping at the first
      // refusal keeps its code in `err` from being overwritten by a later parameter.
      if (!module.AddTaskParameter(id, TaskParam("/dev/" + disk), &err)) break;
    }
    // Runs after a refusal too: later rows reuse disk2 and `big` on the same module, and a disk
    // still held would give kDiskBusy instead of the expected code.
    module.RemoveTaskParameterById(task, "");
    return err;
  }

  // Declared first, so it is built before the device module and the task module and destroyed
  // after them.
  vctest::MacsimMachine machine;
  std::string big, same, readOnly;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule module;
};

TEST_F(CloneParams, DiskCloneTakesTwoDisksOfWhichTheTargetIsLargeEnough) {
  struct Case {
    const char* what;
    Params params;
    int64_t code;
  };
  // The code does not tell which parameter was refused. The first row settles that for the
  // two-disk rows: disk2 is taken as source there, so their refusals belong to the target.
  const std::vector<Case> cases = {
      {"an external disk onto a larger one", {{1, "disk2"}, {2, big}}, 0},
      {"onto one of the same size", {{1, "disk2"}, {2, same}}, 0},
      {"the running system's disk as source", {{1, "disk0"}}, DiskClone::kRunningSystem},
      {"its container as source", {{1, "disk1"}}, DiskClone::kRunningSystem},
      {"the running system's disk as target", {{1, "disk2"}, {2, "disk0"}}, DiskClone::kRunningSystem},
      {"a disk the model does not hold", {{1, "disk99"}}, DiskClone::kRunningSystem},
      {"a target before any source", {{2, big}}, DiskClone::kNoSource},
      {"a smaller target", {{1, "disk2"}, {2, "disk3"}}, DiskClone::kTargetTooSmall},
      {"the source again as target", {{1, "disk2"}, {2, "disk2"}}, TaskModule::kDiskBusy},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add(1, c.params), c.code) << c.what;
  }
}

TEST_F(CloneParams, SystemCloneTakesTheSystemDiskAndAStableTargetForItsUsedBytes) {
  struct Case {
    const char* what;
    Params params;
    int64_t code;
  };
  const std::vector<Case> cases = {
      {"the system onto a larger disk", {{5, "disk0"}, {6, big}}, 0},
      {"a disk without macOS as source", {{5, "disk2"}}, MacOsClone::kNoMacOs},
      {"a target before any source", {{6, big}}, MacOsClone::kNoSource},
      {"a target smaller than the system's used bytes", {{5, "disk0"}, {6, "disk3"}}, MacOsClone::kTargetTooSmall},
      {"a target that is not a writable medium", {{5, "disk0"}, {6, readOnly}}, MacOsClone::kNotStable},
  };
  // Type 0 takes its source as parameter 5 and its target as 6, where type 1 uses 1 and 2.
  for (const Case& c : cases) EXPECT_EQ(add(0, c.params), c.code) << c.what;
}

}  // namespace
