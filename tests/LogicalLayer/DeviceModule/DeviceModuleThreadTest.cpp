// Readers, cache updates and the monitor at once: every reader sees whole
// trees, whatever replaces the model meanwhile. Meant for the sanitizer
// presets as much as for the plain build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"

using namespace vctest;

namespace {

std::shared_ptr<TwkDiskEntry> External(bool withContainer, int32_t ntfsState) {
  auto ntfs = Partition("disk2s2", "Windows NT File System (NTFS)", "/Volumes/N");
  ntfs->iMountState = ntfsState;
  std::vector<std::shared_ptr<TwkStorageEntry>> storages = {Partition("disk2s1", "MS-DOS (FAT32)", "/Volumes/A"), ntfs};
  if (withContainer) storages.push_back(Container("disk3", {ApfsVolume("disk3s1", "", "/Volumes/B")}));
  return Disk("disk2", storages, true);
}

// Every node reached from a disk links back to the node that holds it.
void CheckWhole(const DiskItem& disk) {
  for (const auto& [id, volume] : disk.GetAllVolume()) ASSERT_EQ(volume->GetParentDisk().get(), &disk) << id;
  for (const auto& [id, container] : disk.GetAllContainer()) {
    ASSERT_EQ(container->GetParent().get(), &disk) << id;
    for (const auto& [vid, volume] : container->GetAllVolume())
      ASSERT_EQ(volume->GetParentContainer().get(), container.get()) << vid;
  }
}

void ReadEverything(DeviceModule& module) {
  for (const UIDiskEntry& disk : module.GetAllDiskInfo()) {
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      ASSERT_EQ(volume.parentIdentifer, disk.diskIdentifier);
    }
  }
  if (auto disk = module.GetDiskItemById("disk2")) CheckWhole(*disk);
  for (const char* id : {"disk2s1", "disk3s1"}) {
    auto volume = module.GetVolumeItemById(id);
    if (!volume) continue;
    auto disk = volume->GetParentDisk();
    if (!disk) disk = volume->GetParentContainer()->GetParent();
    ASSERT_TRUE(disk) << id;
    CheckWhole(*disk);
  }
  std::shared_ptr<const VolumeManager> volumes = module.GetVolumeManager();  // holds its tree while walked
  for (const auto& [id, volume] : volumes->GetAllVolumeItem()) {
    ASSERT_EQ(volume->GetIdentifier(), id);
  }
  if (auto parts = module.GetPartitionsById("disk2")) {
    ASSERT_GE(parts->size(), 2u);
  }
  int32_t kind = 0;
  module.GetNfsInfoByDiskId("disk2", &kind);
  module.GetPhyDiskSchemaByVolumeId("disk3s1");
  module.getDiskEntryByChildVolumeId("disk2s2");
}

}  // namespace

TEST(DeviceModuleThreads, ReadersSeeWholeTreesWhileTheModelIsReplaced) {
  std::atomic<int> scan{0};
  ScriptedDisks disks([&]() -> std::optional<DiskList> {
    const bool odd = scan.fetch_add(1) % 2;
    DiskList list = {Disk("disk0", {Container("disk1", {ApfsVolume("disk1s1", "System", "/")})}), External(!odd, 1)};
    if (odd) list.push_back(Disk("disk4", {Partition("disk4s1", "ExFAT", "/Volumes/S")}, true));
    return list;
  });
  auto clock = std::make_shared<StepClock>();
  clock->run();
  DeviceModule::Services services;
  services.diskSource = disks.source();
  services.nfs = std::make_shared<FakeNfsService>();
  services.clock = clock;
  DeviceModule module(services);
  std::atomic<int> reported{0};
  module.setDevChangeCallback([&](const DeviceModule::DiskList& list) {
    for (const UIDiskEntry& disk : list) reported += static_cast<int>(disk.pArrVolume.size());
  });
  module.InitEnv();

  // Readers go on until the monitor has replaced the model a few times: on a
  // loaded machine 150 reads can be over before its second scan.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto readMore = [&](int done) {
    return done < 150 || (disks.scans() < 4 && std::chrono::steady_clock::now() < deadline);
  };
  std::vector<std::thread> threads;
  for (int r = 0; r < 2; ++r)
    threads.emplace_back([&] {
      for (int i = 0; readMore(i); ++i) ReadEverything(module);
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 60; ++i) {
      auto ntfs = Partition("disk2s2", "Windows NT File System (NTFS)", "/nfs/disk2s2");
      ntfs->iMountState = i % 2 ? TwkVolumeEntry::kMountedByNfsService : TwkVolumeEntry::kMounted;
      module.UpdateLocalCache(13, DeviceModule::kDevTypeVolume, ntfs);
      module.UpdateLocalCache(16, DeviceModule::kDevTypeDisk, External(i % 3 == 0, 1));
      if (i % 10 == 0) {
        module.PauseDevMonitor();
        module.ResumeDevMonitor();
      }
    }
  });
  for (std::thread& t : threads) t.join();
  module.UninitEnv();
  EXPECT_GT(disks.scans(), 1);
  EXPECT_GT(reported.load(), 0);
}

// A query that goes from a volume to the disk that holds it must keep the
// tree it started on: the disk node lives only as long as that tree.
TEST(DeviceModuleThreads, VolumeToDiskQueriesAnswerWhileTheModelIsReplaced) {
  ScriptedDisks disks([]() -> std::optional<DiskList> {
    return DiskList{Disk("disk2", {Partition("disk2s1", "ExFAT", "/Volumes/A"),
                                   Container("disk3", {ApfsVolume("disk3s1", "", "/Volumes/B")})}, true)};
  });
  DeviceModule::Services services;
  services.diskSource = disks.source();
  services.nfs = std::make_shared<FakeNfsService>();
  DeviceModule module(services);
  module.GetAllDiskInfoResume();

  constexpr int kReplacements = 3000;
  std::atomic<int> replaced{0};
  std::thread replacer([&] {
    for (int i = 0; i < kReplacements; ++i) {
      module.GetAllDiskInfoResume();
      ++replaced;
    }
  });
  int lost = 0;
  while (replaced.load() < kReplacements) {
    for (const char* id : {"disk2s1", "disk3s1"}) {
      if (module.getPhyDiskIdentiferByVolumeId(id) != "disk2") ++lost;
      if (!module.GetPhyDiskSchemaByVolumeId(id)) ++lost;
      if (!module.getDiskEntryByChildVolumeId(id)) ++lost;
    }
  }
  replacer.join();
  EXPECT_EQ(lost, 0);
}
