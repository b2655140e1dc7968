// The busy-disk registry: a disk is busy while any task's list holds it;
// releasing by task or by disk; exact comparison.
#include "LogicalLayer/TaskModule/BusyDiskRegistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(BusyDiskRegistryTest, DiskIsBusyWhileAnyTaskHoldsIt) {
  BusyDiskRegistry registry;
  EXPECT_FALSE(registry.DiskIsBusy("disk2"));
  registry.AddTaskDisk(1, "disk2");
  registry.AddTaskDisk(1, "disk3");
  registry.AddTaskDisk(2, "disk2");
  EXPECT_TRUE(registry.DiskIsBusy("disk2"));
  EXPECT_FALSE(registry.DiskIsBusy("Disk2"));
  EXPECT_FALSE(registry.DiskIsBusy("disk"));
  registry.RemoveTaskParameterById(1, "");
  EXPECT_TRUE(registry.DiskIsBusy("disk2"));  // task 2 still holds it
  EXPECT_FALSE(registry.DiskIsBusy("disk3"));
  registry.RemoveTaskDisk(2);
  EXPECT_FALSE(registry.DiskIsBusy("disk2"));
}

TEST(BusyDiskRegistryTest, RemovingOneDiskRemovesEveryEntryOfIt) {
  BusyDiskRegistry registry;
  registry.AddTaskDisk(7, "disk2");
  registry.AddTaskDisk(7, "disk2");
  registry.AddTaskDisk(7, "disk4");
  registry.RemoveTaskParameterById(7, "disk2");
  EXPECT_FALSE(registry.DiskIsBusy("disk2"));
  EXPECT_TRUE(registry.DiskIsBusy("disk4"));
  registry.RemoveTaskParameterById(7, "disk4");  // an emptied list makes nothing busy
  EXPECT_FALSE(registry.DiskIsBusy("disk4"));
  registry.RemoveTaskParameterById(99, "disk4");  // a task without a list
  registry.RemoveTaskDisk(99);
}

TEST(BusyDiskRegistryTest, ManyThreadsRegisterAndRelease) {
  BusyDiskRegistry registry;
  std::vector<std::thread> threads;
  for (uint64_t t = 1; t <= 8; ++t) {
    threads.emplace_back([&registry, t] {
      const std::string disk = "disk" + std::to_string(t);
      for (int i = 0; i < 500; ++i) {
        registry.AddTaskDisk(t, disk);
        EXPECT_TRUE(registry.DiskIsBusy(disk));
        registry.RemoveTaskParameterById(t, i % 2 ? disk : "");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t <= 8; ++t) EXPECT_FALSE(registry.DiskIsBusy("disk" + std::to_string(t)));
}

}  // namespace
