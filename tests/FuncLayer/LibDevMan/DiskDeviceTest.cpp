// TwkDiskDevice over fixtures: the disk filter, the full scan and its
// records, odd answers of the tools, the one-disk queries and the unlock.
#include <gtest/gtest.h>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevMan/TwkDiskFilter.h"
#include "StorageFixture.h"

namespace {

using vctest::Array;
using vctest::Dict;
using vctest::FakeToolRunner;
using vctest::StorageFixture;
constexpr int64_t GB = StorageFixture::GB;

struct Scan {
  explicit Scan(const StorageFixture& fixture, std::shared_ptr<TwkNfsService> nfs = TwkNfsService::NotServed()) {
    fixture.install(*runner);
    device = std::make_unique<TwkDiskDevice>(runner, std::move(nfs));
  }
  std::shared_ptr<FakeToolRunner> runner = std::make_shared<FakeToolRunner>();
  std::unique_ptr<TwkDiskDevice> device;
};

std::vector<std::string> ids(const std::optional<TwkDiskDevice::Disks>& disks) {
  std::vector<std::string> out;
  if (disks) for (const auto& d : *disks) out.push_back(d->diskIdentifier.value_or("(absent)"));
  return out;
}

template <class T>
std::shared_ptr<T> child(const TwkDiskEntry& disk, size_t index) {
  return std::dynamic_pointer_cast<T>(disk.allStorages->at(index));
}

TEST(DiskFilter, FirstRuleThatAppliesDecides) {
  struct Case {
    const char* name;
    vc::PlistValue info;
    bool shown;
  };
  const Case cases[] = {
      {"disk image", Dict({{"BusProtocol", "disk image"}, {"VirtualOrPhysical", "Physical"}}), false},
      {"no bus", Dict({{"VirtualOrPhysical", "Physical"}}), false},
      {"physical", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "PHYSICAL"}}), true},
      {"unknown kind", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Unknown"}}), true},
      {"kind missing", Dict({{"BusProtocol", "USB"}}), true},
      {"virtual GUID", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}, {"Content", "GUID_partition_scheme"}}), true},
      {"virtual, content missing", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}}), true},
      {"APFS container", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}, {"Content", "Apple_APFS_Container"},
                               {"APFSPhysicalStores", Array({})}, {"Writable", true}}), false},
      {"virtual MBR, writable", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}, {"Content", "FDisk_partition_scheme"}, {"Writable", true}}), true},
      {"virtual MBR, read-only", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}, {"Content", "FDisk_partition_scheme"}, {"Writable", false}}), false},
      {"virtual MBR, no key", Dict({{"BusProtocol", "USB"}, {"VirtualOrPhysical", "Virtual"}, {"Content", "FDisk_partition_scheme"}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(TwkDiskFilter::filterDisk(c.info), c.shown) << c.name;
  EXPECT_FALSE(TwkDiskFilter::filterDisk(std::nullopt));
  EXPECT_FALSE(TwkDiskFilter::filterDisk(Dict({{"Error", true}})));
}

TEST(DiskDevice, FullScanListsInternalDisksFirstWithTheirChildren) {
  StorageFixture fixture;
  vc::PlistDict& listing = fixture.listing.mutableDict();
  listing["WholeDisks"] = Array({"disk2", "disk3", "disk1", "disk0"});
  Scan scan(fixture);
  const auto disks = scan.device->getAllDiskInfo();
  ASSERT_EQ(ids(disks), (std::vector<std::string>{"disk0", "disk2", "disk3"}));

  const TwkDiskEntry& internal = *(*disks)[0];
  EXPECT_EQ(internal.diskName, "APPLE SSD");
  EXPECT_EQ(internal.devNode, "/dev/disk0");
  EXPECT_EQ(internal.busProtocol, "PCI-Express");
  EXPECT_EQ(internal.smartStatus, "Verified");
  EXPECT_EQ(internal.diskType, "ssd");
  EXPECT_EQ(internal.partionMap, "GUID_partition_scheme");
  EXPECT_EQ(internal.diskSize, 500 * GB);
  EXPECT_EQ(internal.blockSize, 512);
  EXPECT_FALSE(internal.isExternal);
  EXPECT_EQ(internal.supportFileSystems->size(), 10u);  // 8 fixed, MS-DOS (FAT), ExFAT
  ASSERT_EQ(internal.allStorages->size(), 2u);
  const auto efi = child<TwkVolumeEntry>(internal, 0);
  ASSERT_TRUE(efi);
  EXPECT_EQ(efi->volumeName, "EFI");
  const auto container = child<TwkContainerEntry>(internal, 1);
  ASSERT_TRUE(container);
  EXPECT_EQ(container->stType, TwkStorageEntry::kContainer);
  EXPECT_EQ(container->diskIdentifier, "disk0s2");  // the store names the container record
  EXPECT_EQ(container->containerName, "AppleAPFSMedia");
  EXPECT_EQ(container->totalSize, 499 * GB);
  EXPECT_EQ(container->volumeList, (std::vector<std::string>{"disk1s1", "disk1s2"}));
  ASSERT_EQ(container->allStorages->size(), 2u);
  const TwkVolumeEntry& system = *container->allStorages->at(0);
  EXPECT_TRUE(system.IsOsInside);
  EXPECT_EQ(system.roleName, "System");
  EXPECT_EQ(system.parentType, 0);
  const TwkVolumeEntry& data = *container->allStorages->at(1);
  EXPECT_FALSE(data.IsOsInside);
  EXPECT_TRUE(data.bEncrypted);
  EXPECT_EQ(data.filesystemName, "APFS,Encryption");
  EXPECT_TRUE(data.isQuota);  // reserve only
  EXPECT_EQ(data.reservedSize, GB);
  EXPECT_EQ(data.usedSize, 180 * GB);  // the role record's figure; df does not list it
  EXPECT_EQ(data.containerUsedSize, 199 * GB);

  const TwkDiskEntry& external = *(*disks)[1];
  EXPECT_TRUE(external.isExternal);
  EXPECT_EQ(external.diskType, "rotational");
  const auto fat = child<TwkVolumeEntry>(external, 0);
  EXPECT_EQ(fat->totalSize, 125000000LL * 512);  // no "CapacityInUse": df's figures
  EXPECT_EQ(fat->usedSize, 7812500LL * 512);
  EXPECT_EQ(fat->freeSize, 60 * GB);

  const TwkDiskEntry& stick = *(*disks)[2];
  EXPECT_EQ(stick.partionMap, "ExFAT");      // no scheme: the file system's name
  EXPECT_EQ(stick.supportFileSystems->size(), 6u);  // chosen from the empty scheme
  EXPECT_EQ(stick.diskType, "hdd");          // the profiler does not know it
  ASSERT_EQ(stick.allStorages->size(), 1u);  // its own volume
  EXPECT_EQ(child<TwkVolumeEntry>(stick, 0)->diskIdentifier, "disk3");
  EXPECT_EQ(stick.supportFileSystems->back(), internal.supportFileSystems->back());  // shared
}

TEST(DiskDevice, FullScanRunsEachToolNoMoreOftenThanNeeded) {
  StorageFixture fixture;
  Scan scan(fixture);
  ASSERT_TRUE(scan.device->getAllDiskInfo());
  const FakeToolRunner& r = *scan.runner;
  EXPECT_EQ(r.count("diskutil listFilesystems -plist"), 1u);
  EXPECT_EQ(r.count("diskutil list -plist"), 1u);
  EXPECT_EQ(r.count("diskutil apfs list -plist"), 1u);
  EXPECT_EQ(r.count("diskutil apfs listVolumeGroups -plist"), 1u);
  EXPECT_EQ(r.count("system_profiler SPStorageDataType -xml"), 1u);
  EXPECT_EQ(r.count("df -l"), 1u);
  // Each whole disk once; each partition, store and volume once; the
  // stick's own volume comes from the whole disk's information.
  EXPECT_EQ(r.countPrefix("diskutil info -plist "), 4u + 2u + 2u + 2u);
  EXPECT_EQ(r.calls.size(), 6u + 10u);

  ASSERT_TRUE(scan.device->getAllDiskInfo());  // listing, file systems and roles are reused
  EXPECT_EQ(r.count("diskutil list -plist"), 1u);
  EXPECT_EQ(r.count("diskutil listFilesystems -plist"), 1u);
  EXPECT_EQ(r.count("diskutil apfs list -plist"), 1u);
  EXPECT_EQ(r.count("df -l"), 2u);  // the fallback of the new pass
}

TEST(DiskDevice, FilterAndOddAnswersGiveDefaultsNotFailures) {
  StorageFixture fixture;
  fixture.info("disk2").set("BusProtocol", "Disk Image");               // hidden
  fixture.info("disk3").mutableDict().erase("Internal");                // counted as external
  fixture.info("disk3").mutableDict().erase("IORegistryEntryName");     // no name at all
  fixture.info("disk0s1") = Dict({{"Error", true}, {"ErrorMessage", "Could not find disk: disk0s1"}});
  fixture.info("disk1s1").mutableDict().erase("VolumeUUID");            // "UnKnown"
  fixture.infos.erase("disk1s2");                                       // no answer
  fixture.apfsList = Dict({{"Error", true}});
  fixture.profiler = Dict({{"unexpected", 1}});
  fixture.df = "garbage";
  Scan scan(fixture);
  scan.runner->forget("diskutil listFilesystems -plist");
  const auto disks = scan.device->getAllDiskInfo();
  ASSERT_EQ(ids(disks), (std::vector<std::string>{"disk0", "disk3"}));

  const TwkDiskEntry& internal = *(*disks)[0];
  EXPECT_EQ(internal.supportFileSystems->size(), 8u);  // fixed rows only
  EXPECT_EQ(internal.diskType, "hdd");
  ASSERT_EQ(internal.allStorages->size(), 1u);  // the EFI record is missing
  const auto container = child<TwkContainerEntry>(internal, 0);
  ASSERT_EQ(container->allStorages->size(), 1u);
  EXPECT_EQ(container->volumeList.size(), 2u);
  const TwkVolumeEntry& system = *container->allStorages->front();
  EXPECT_EQ(system.filesystemName, "UnKnown");
  EXPECT_EQ(system.roleName, "");  // no role table
  EXPECT_FALSE(system.isQuota);

  const TwkDiskEntry& stick = *(*disks)[1];
  EXPECT_TRUE(stick.isExternal);
  EXPECT_FALSE(stick.diskName.has_value());
  EXPECT_EQ(stick.diskType, "hdd");

  // A failed file-system list is asked again; the failed role query is not.
  scan.device->getAllDiskInfo();
  EXPECT_EQ(scan.runner->count("diskutil listFilesystems -plist"), 2u);
  EXPECT_EQ(scan.runner->count("diskutil apfs list -plist"), 1u);
}

TEST(DiskDevice, EmptyOrMissingListingAnswersAbsent) {
  StorageFixture fixture;
  {
    fixture.listing = Dict({{"WholeDisks", Array({})}, {"AllDisksAndPartitions", Array({})}});
    Scan scan(fixture);
    scan.runner->answer("diskutil list -plist disk0", fixture.listing);
    EXPECT_FALSE(scan.device->getAllDiskInfo());
    EXPECT_FALSE(scan.device->getAnDiskInfo("disk0"));
    EXPECT_TRUE(scan.device->getDiskList(1).empty());
  }
  {
    Scan scan(fixture);
    scan.runner->answerText("diskutil list -plist", "");
    EXPECT_FALSE(scan.device->getAllDiskInfo());
    EXPECT_FALSE(scan.device->getDiskVolumeList("disk0"));
    EXPECT_FALSE(scan.device->getDiskContainerList("disk0"));
    EXPECT_FALSE(scan.device->getAllPhysicalDiskList());
  }
  {
    StorageFixture listedOnly;  // "WholeDisks" names a disk the partitions list lacks
    listedOnly.listing.mutableDict()["AllDisksAndPartitions"].mutableArray().erase(
        listedOnly.listing.mutableDict()["AllDisksAndPartitions"].mutableArray().begin() + 2);
    Scan scan(listedOnly);
    const auto disks = scan.device->getAllDiskInfo();
    ASSERT_EQ(ids(disks).size(), 3u);
    const TwkDiskEntry& bare = *(*disks)[1];
    EXPECT_EQ(bare.diskIdentifier, "disk2");
    EXPECT_EQ(bare.diskName, "");  // initial values
    EXPECT_FALSE(bare.allStorages.has_value());
  }
}

class ServesWindows : public TwkNfsService {
 public:
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string& id) override {
    asked.push_back(id);
    if (id != "disk2s2") return std::nullopt;
    return TwkNfsVolumeInfo{0, 100, 30, "/Volumes/NFS Windows"};
  }
  int32_t getNfsVolumeStatus(const std::string&) override { return 0; }
  int64_t unmountNfsVolume(const std::string&) override { return 0; }
  std::vector<std::string> asked;
};

TEST(DiskDevice, VolumesServedByTheNtfsServiceTakeItsMountPointAndSizes) {
  StorageFixture fixture;
  fixture.info("disk1s1").set("FileVault", true);
  fixture.info("disk1s1").set("FilesystemUserVisibleName", "APFS (Case-sensitive)");
  fixture.info("disk1s1").set("Sealed", "broken");
  auto nfs = std::make_shared<ServesWindows>();
  Scan scan(fixture, nfs);
  const auto disks = scan.device->getAllDiskInfo();
  const auto windows = child<TwkVolumeEntry>(*(*disks)[1], 1);
  EXPECT_EQ(windows->iMountState, TwkVolumeEntry::kMountedByNfsService);
  EXPECT_EQ(windows->mountPoint, "/Volumes/NFS Windows");
  EXPECT_EQ(windows->totalSize, 100);
  EXPECT_EQ(windows->usedSize, 70);
  EXPECT_EQ(nfs->asked, (std::vector<std::string>{"disk2s2"}));  // only NTFS volumes are asked

  const auto system = child<TwkContainerEntry>(*(*disks)[0], 1)->allStorages->front();
  EXPECT_EQ(system->filesystemName, "APFS (Case-sensitive,Encryption)");
  EXPECT_FALSE(system->bEncrypted);  // a broken seal
}

TEST(DiskDevice, AnDiskInfoAnswersADiskWithChildrenOrAVolume) {
  StorageFixture fixture;
  Scan scan(fixture);
  const auto volume = scan.device->getAnDiskInfo("disk2s1");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->stType, TwkStorageEntry::kVolume);
  EXPECT_EQ(std::static_pointer_cast<TwkVolumeEntry>(volume)->volumeName, "WINDATA");

  const auto disk = std::dynamic_pointer_cast<TwkDiskEntry>(scan.device->getAnDiskInfo("disk0"));
  ASSERT_TRUE(disk);
  EXPECT_FALSE(disk->isExternal);
  ASSERT_EQ(disk->allStorages->size(), 2u);
  EXPECT_EQ(disk->allStorages->at(0)->stType, TwkStorageEntry::kVolume);
  EXPECT_EQ(disk->allStorages->at(1)->stType, TwkStorageEntry::kContainer);  // no volume keys
  EXPECT_EQ(child<TwkContainerEntry>(*disk, 1)->allStorages->front()->roleName, "");  // no role query here
  EXPECT_EQ(scan.runner->count("diskutil apfs list -plist"), 0u);

  const auto stick = scan.device->getAnDiskInfo("disk3");  // no partitions: its own volume
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->stType, TwkStorageEntry::kVolume);

  scan.runner->forget("diskutil info -plist disk2");
  const auto unread = std::dynamic_pointer_cast<TwkDiskEntry>(scan.device->getAnDiskInfo("disk2"));
  ASSERT_TRUE(unread);
  EXPECT_FALSE(unread->diskIdentifier.has_value());
  EXPECT_TRUE(unread->isExternal);
  EXPECT_EQ(unread->diskType, "hdd");
  EXPECT_EQ(unread->allStorages->size(), 2u);
  EXPECT_FALSE(scan.device->getAnDiskInfo("disk7"));
}

TEST(DiskDevice, DiskListsScanOnceAndTellExternalByTheFlag) {
  StorageFixture fixture;
  fixture.info("disk3").set("BusProtocol", "Disk Image");
  Scan scan(fixture);
  const auto internal = scan.device->getDiskList(0);
  const auto external = scan.device->getDiskList(1);
  const auto flagTwo = scan.device->getDiskList(2);
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_FALSE(internal[0]->isExternal);
  ASSERT_EQ(external.size(), 1u);
  EXPECT_TRUE(external[0]->isExternal);
  EXPECT_FALSE(external[0]->allStorages.has_value());
  ASSERT_EQ(flagTwo.size(), 1u);
  EXPECT_FALSE(flagTwo[0]->isExternal);
  EXPECT_EQ(scan.runner->count("diskutil list -plist"), 1u);
  EXPECT_EQ(scan.runner->count("diskutil info -plist disk0"), 1u);

  EXPECT_FALSE(scan.device->getAnPhyDiskByPhyDiskIdentifer("disk3"));  // hidden
  EXPECT_TRUE(scan.device->getDiskEntry("disk3"));                     // unfiltered
  const auto shown = scan.device->getAnPhyDiskByPhyDiskIdentifer("disk2");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->allStorages->size(), 2u);
  EXPECT_EQ(scan.runner->count("diskutil list -plist"), 3u);  // always afresh
  EXPECT_EQ(scan.device->getAllPhysicalDiskList(), (std::vector<std::string>{"disk0", "disk2"}));
}

TEST(DiskDevice, DiskEntryTakesTheFirstRemovableKeyAndTheMediaName) {
  StorageFixture fixture;
  fixture.info("disk2").set("RemovableMediaOrExternalDevice", false);
  fixture.info("disk2").set("Removable", true);
  fixture.info("disk0").mutableDict().erase("RemovableMediaOrExternalDevice");
  fixture.info("disk0").set("RemovableMedia", true);
  Scan scan(fixture);
  const auto disk2 = scan.device->getDiskEntry("disk2");
  EXPECT_FALSE(disk2->isExternal);
  EXPECT_EQ(disk2->diskName, "Portable SSD");
  EXPECT_EQ(scan.device->getDiskEntry("disk0")->diskName, "APPLE SSD Media");
  EXPECT_TRUE(scan.device->getDiskEntry("disk0")->isExternal);
  EXPECT_FALSE(scan.device->getDiskEntry("disk7"));
}

TEST(DiskDevice, VolumeListsOfADiskLeaveOutApfsStores) {
  StorageFixture fixture;
  Scan scan(fixture);
  auto volumeIds = [](const std::optional<TwkDiskDevice::Volumes>& volumes) {
    std::vector<std::string> out;
    for (const auto& v : *volumes) out.push_back(*v->diskIdentifier);
    return out;
  };
  EXPECT_EQ(volumeIds(scan.device->getDiskVolumeList("disk0")), std::vector<std::string>{"disk0s1"});
  EXPECT_EQ(volumeIds(scan.device->getDiskVolumeList("disk3")), std::vector<std::string>{"disk3"});
  EXPECT_TRUE(scan.device->getDiskVolumeList("disk9")->empty());
  const auto containers = scan.device->getDiskContainerList("disk0");
  ASSERT_EQ(containers->size(), 1u);
  EXPECT_EQ(volumeIds(scan.device->getContainerVolumeList(*containers->front()->diskIdentifier)),
            (std::vector<std::string>{"disk1s1", "disk1s2"}));

  const auto phy = scan.device->getPhyDiskEntry("disk0s1");
  EXPECT_EQ(phy->volumeName, "EFI");
  EXPECT_EQ(phy->blockSize, 512);  // no allocation block size: the device's
  EXPECT_EQ(phy->parentIdentifier, "disk0s1");
}

TEST(DiskDevice, UnlockFeedsThePasswordOnStandardInputAndMountsEvenAfterAFailure) {
  auto runner = std::make_shared<FakeToolRunner>();
  runner->feedStatus = 1;
  EXPECT_FALSE(TwkDiskDevice::decryptVolume("disk1s2", "s3cret pass'word", runner));
  ASSERT_EQ(runner->fed.size(), 1u);
  EXPECT_EQ(runner->fed[0].input, "s3cret pass'word");
  EXPECT_EQ(runner->fed[0].arguments, (std::vector<std::string>{"apfs", "unlockVolume", "disk1s2", "-stdinpassphrase"}));
  EXPECT_EQ(runner->calls.back(), "diskutil mount disk1s2");
  for (const std::string& call : runner->calls) EXPECT_EQ(call.find("s3cret"), std::string::npos);

  runner->feedStatus = 0;
  EXPECT_TRUE(TwkDiskDevice::decryptVolume("disk1s2", "pw", runner));
  runner->executeStatus["diskutil mount disk1s2"] = 1;
  EXPECT_FALSE(TwkDiskDevice::decryptVolume("disk1s2", "pw", runner));

  const size_t before = runner->calls.size();
  EXPECT_FALSE(TwkDiskDevice::decryptVolume("-force", "pw", runner));
  EXPECT_FALSE(TwkDiskDevice::decryptVolume("disk1s2; reboot", "pw", runner));
  EXPECT_EQ(runner->calls.size(), before);
}

}  // namespace
