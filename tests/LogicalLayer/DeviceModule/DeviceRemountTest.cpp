/*
 * Checks how DeviceModule remounts NTFS volumes: it unmounts them all, mounts them again one by
 * one and reports a single result through a callback. Remount::run builds a new module over the
 * same disks, logs each unmount and mount in order, starts the remount and waits for that result.
 * The log is read after run returns, when the module is gone.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"

using namespace vctest;

namespace {

// Unmounts and mounts by identifier, as the remount thread asks for them.
struct Remount {
  // The lambda keeps its own copy of the list, so a second run finds the same disks.
  explicit Remount(DiskList disks) : source([disks] { return disks; }) {}

  // The remount's overall result; every call made lands in `calls`.
  bool run(const std::set<std::string>& failingMounts = {}, bool throwOnUnmount = false) {
    std::promise<bool> result;  // outlives the module and its remount thread
    DeviceModule::Services services;
    services.diskSource = source.source();
    services.nfs = std::make_shared<FakeNfsService>();
    services.unmountVolume = [&, throwOnUnmount](const std::string& id) {
      calls.push_back("unmount " + id);
      if (throwOnUnmount) throw std::runtime_error("tool gone");
      return true;
    };
    services.mountVolume = [&](const std::string& id) {
      calls.push_back("mount " + id);
      return failingMounts.count(id) == 0;
    };
    DeviceModule module(services);
    module.GetAllDiskInfoResume();
    // Set before the remount starts, so its result cannot arrive without a receiver. The callback
    // may fire only once per run, as a promise takes a single value.
    module.setUmountAndMountCallback([&](bool ok) { result.set_value(ok); });
    module.UmountAndMountNTFS();
    auto future = result.get_future();
    EXPECT_EQ(future.wait_for(kBound), std::future_status::ready);
    return future.get();
  }

  ScriptedDisks source;
  std::vector<std::string> calls;
};

const char* kNtfs = "Windows NT File System (NTFS)";

}  // namespace

TEST(DeviceRemount, UnmountsEveryNtfsVolumeThenMountsThemUntilOneFails) {
  Remount all(DiskList{Disk("disk2", {Partition("disk2s1", kNtfs), Partition("disk2s2", "ExFAT"),
                                      Partition("disk2s3", kNtfs), Partition("disk2s4", kNtfs)})});
  EXPECT_TRUE(all.run());
  EXPECT_EQ(all.calls, (std::vector<std::string>{"unmount disk2s1", "unmount disk2s3", "unmount disk2s4",
                                                 "mount disk2s1", "mount disk2s3", "mount disk2s4"}));
  // The log grows over runs, so it is emptied before the second one.
  all.calls.clear();
  // All three volumes are unmounted, disk2s1 is mounted, disk2s3 fails, and disk2s4 is never
  // tried.
  EXPECT_FALSE(all.run({"disk2s3"}));
  EXPECT_EQ(all.calls.back(), "mount disk2s3") << "the third is not mounted";
}

TEST(DeviceRemount, NoNtfsVolumeOrAFailingToolReportsFalse) {
  Remount none(DiskList{Disk("disk2", {Partition("disk2s1", "ExFAT")})});
  EXPECT_FALSE(none.run());
  EXPECT_TRUE(none.calls.empty());
  Remount throwing(DiskList{Disk("disk2", {Partition("disk2s1", kNtfs)})});
  // The exception thrown by the unmount call comes back as a false result instead of escaping from
  // the remount.
  EXPECT_FALSE(throwing.run({}, true));
}
