// The enumeration on the simulated demo machine: exactly the disks,
// containers and volumes that machine.json holds, with its values; odd tool
// answers injected into the machine; the unlock and the erase finder on the
// real tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevMan/TwkSystemDisk.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "support/MacsimMachine.h"
#include "support/StaleBootSectorDisk.h"

namespace {

using json = nlohmann::json;

// One record as a line, so a mismatch shows the whole record.
struct Row {
  Row(std::string k, std::string i) : kind(std::move(k)), id(std::move(i)) {}
  std::string kind, id, parent, name, fs, mount, role, type;
  int64_t size = 0, used = 0;
  int mountState = 0, children = 0;
  bool external = false, writable = false, system = false;

  std::string text() const {
    std::ostringstream s;
    s << kind << " " << id << " parent=" << parent << " name='" << name << "' fs='" << fs << "' mount='" << mount
      << "' role='" << role << "' type='" << type << "' size=" << size << " used=" << used << " state=" << mountState
      << " children=" << children << " external=" << external << " writable=" << writable << " os=" << system;
    return s.str();
  }
};

std::string absolute(const vctest::MacsimMachine& machine, const std::string& mount) {
  if (mount.empty() || mount[0] == '/') return mount;
  return machine.path(mount);
}

std::string fsName(const json& volume) {
  const std::string kind = volume.value("kind", "");
  if (kind == "msdos") return "MS-DOS (" + volume.value("fatVersion", std::string()) + ")";
  if (kind == "exfat") return "ExFAT";
  if (kind == "ntfs") return "Windows NT File System (NTFS)";
  return kind;
}

int64_t blocks(int64_t bytes) { return bytes / 512 * 512; }  // df counts whole 512-byte blocks

// What the enumeration must answer, read from machine.json.
class Expected {
 public:
  explicit Expected(const vctest::MacsimMachine& machine) : machine_(machine), m_(machine.machine()) {
    for (bool internal : {true, false}) {
      for (const json& disk : m_["disks"]) {
        if (disk.value("internal", false) == internal) addDisk(disk);
      }
    }
  }
  std::vector<std::string> rows;

 private:
  const json* containerOn(const std::string& store) const {
    for (const json& c : m_["containers"]) {
      if (c.value("store", "") == store) return &c;
    }
    return nullptr;
  }

  void addDisk(const json& disk) {
    const std::string id = disk["id"];
    const std::string scheme = disk.value("scheme", "");
    Row row("disk", id);
    row.name = disk["mediaName"];
    row.fs = scheme == "GPT" ? "GUID_partition_scheme" : scheme == "MBR" ? "FDisk_partition_scheme" : "(absent)";
    row.type = disk.value("mediumType", "").empty() ? "hdd" : disk.value("mediumType", "");
    row.size = disk["size"];
    row.external = !disk.value("internal", false);
    row.children = static_cast<int>(disk["partitions"].size());
    if (scheme.empty()) {
      // No partition map (the BitLocker stick): the disk is one volume of
      // its own, whose file system the system cannot name.
      row.children = 1;
      rows.push_back(row.text());
      Row whole("volume", id);
      whole.parent = id;
      whole.name = "";
      whole.fs = "UnKnown";
      whole.size = disk["size"];
      whole.external = row.external;
      whole.writable = disk.value("writable", true);
      rows.push_back(whole.text());
      return;
    }
    rows.push_back(row.text());
    for (const json& p : disk["partitions"]) {
      const std::string pid = id + "s" + std::to_string(p["index"].get<int>());
      if (const json* c = containerOn(pid)) {
        addContainer(*c, p, disk);
      } else {
        addPartition(pid, id, p, disk);
      }
    }
  }

  void addPartition(const std::string& pid, const std::string& parent, const json& p, const json& disk) {
    const json& v = p["volume"];
    Row row("volume", pid);
    row.parent = parent;
    row.name = v["name"];
    row.fs = fsName(v);
    row.mount = absolute(machine_, v.value("mountPoint", ""));
    const bool mounted = !row.mount.empty();
    // No "CapacityInUse" for these file systems: df's figures when mounted.
    row.size = mounted ? blocks(v["totalBytes"]) : v["totalBytes"].get<int64_t>();
    row.used = mounted ? blocks(v["usedBytes"]) : 0;
    row.mountState = mounted ? 1 : 0;
    row.external = !disk.value("internal", false);
    row.writable = disk.value("writable", true);
    rows.push_back(row.text());
  }

  void addContainer(const json& c, const json& p, const json& disk) {
    Row row("container", c["store"]);
    row.name = "AppleAPFSMedia";
    row.size = p["size"];
    row.children = static_cast<int>(c["volumes"].size());
    rows.push_back(row.text());
    for (const json& v : c["volumes"]) {
      EXPECT_EQ(v.value("quota", 0) + v.value("reserve", 0), 0) << "the demo machine changed: quotas";
      const std::string role = v["roles"].empty() ? "" : v["roles"][0].get<std::string>();
      Row volume("volume", v["id"]);
      volume.parent = c["id"];
      volume.name = v["name"];
      volume.fs = v.value("caseSensitive", false) ? "APFS (Case-sensitive)" : "APFS";
      volume.mount = absolute(machine_, v.value("mountPoint", ""));
      volume.role = role;
      volume.size = p["size"];
      volume.used = v["used"];
      volume.mountState = volume.mount.empty() ? 0 : 1;
      volume.external = !disk.value("internal", false);
      volume.writable = disk.value("writable", true);
      volume.system = role == "System";
      rows.push_back(volume.text());
    }
  }

  const vctest::MacsimMachine& machine_;
  json m_;
};

Row volumeRow(const TwkVolumeEntry& v) {
  Row row("volume", v.diskIdentifier.value_or("(absent)"));
  row.parent = v.parentIdentifier.value_or("(absent)");
  row.name = v.volumeName.value_or("(absent)");
  row.fs = v.filesystemName.value_or("(absent)");
  row.mount = v.mountPoint.value_or("(absent)");
  row.role = v.roleName.value_or("(absent)");
  row.size = v.totalSize;
  row.used = v.usedSize;
  row.mountState = v.iMountState;
  row.external = !v.bInternal;
  row.writable = v.IsWriteAble;
  row.system = v.IsOsInside;
  return row;
}

std::vector<std::string> actualRows(const std::optional<TwkDiskDevice::Disks>& disks) {
  std::vector<std::string> rows;
  if (!disks) return rows;
  for (const auto& disk : *disks) {
    Row row("disk", disk->diskIdentifier.value_or("(absent)"));
    row.name = disk->diskName.value_or("(absent)");
    row.fs = disk->partionMap.value_or("(absent)");
    row.type = disk->diskType.value_or("(absent)");
    row.size = disk->diskSize;
    row.external = disk->isExternal;
    row.children = disk->allStorages ? static_cast<int>(disk->allStorages->size()) : -1;
    rows.push_back(row.text());
    for (const auto& child : disk->allStorages.value_or(std::vector<std::shared_ptr<TwkStorageEntry>>())) {
      if (child->stType == TwkStorageEntry::kVolume) {
        rows.push_back(volumeRow(static_cast<const TwkVolumeEntry&>(*child)).text());
        continue;
      }
      const auto& c = static_cast<const TwkContainerEntry&>(*child);
      Row crow("container", c.diskIdentifier.value_or("(absent)"));
      crow.name = c.containerName.value_or("(absent)");
      crow.size = c.totalSize;
      crow.children = c.allStorages ? static_cast<int>(c.allStorages->size()) : -1;
      rows.push_back(crow.text());
      for (const auto& v : c.allStorages.value_or(std::vector<std::shared_ptr<TwkVolumeEntry>>())) {
        rows.push_back(volumeRow(*v).text());
      }
    }
  }
  return rows;
}

TEST(DemoEnumeration, YieldsExactlyWhatTheMachineHolds) {
  vctest::MacsimMachine machine;
  const Expected expected(machine);
  ASSERT_FALSE(expected.rows.empty());
  TwkDiskDevice device;
  EXPECT_EQ(actualRows(device.getAllDiskInfo()), expected.rows);

  // The same with a read-only stick: its volume must not count as writable.
  json m = machine.machine();
  for (json& disk : m["disks"]) {
    if (disk["id"] == "disk3") disk["writable"] = false;
  }
  machine.writeMachine(m);
  const Expected readOnly(machine);
  const auto stick = std::find_if(readOnly.rows.begin(), readOnly.rows.end(),
                                  [](const std::string& row) { return row.rfind("volume disk3s1 ", 0) == 0; });
  ASSERT_NE(stick, readOnly.rows.end());
  EXPECT_NE(stick->find(" writable=0 "), std::string::npos) << *stick;
  EXPECT_EQ(actualRows(TwkDiskDevice().getAllDiskInfo()), readOnly.rows);
}

TEST(DemoEnumeration, RunsEachListingOncePerScan) {
  vctest::MacsimMachine machine;
  machine.clearCalls();
  TwkDiskDevice device;
  ASSERT_TRUE(device.getAllDiskInfo());
  std::map<std::string, int> runs;
  for (const json& call : machine.calls()) {
    const std::vector<std::string> argv = call.value("argv", std::vector<std::string>());
    std::string line = call.value("tool", std::string());
    for (const std::string& a : argv) {
      if (a.rfind("disk", 0) == 0 && line.find(" info") != std::string::npos) break;  // one key for all info calls
      line += " " + a;
    }
    ++runs[line];
  }
  for (const char* once : {"df -l", "system_profiler SPStorageDataType -xml", "diskutil list -plist",
                           "diskutil listFilesystems -plist", "diskutil apfs list -plist",
                           "diskutil apfs listVolumeGroups -plist"}) {
    EXPECT_EQ(runs[once], 1) << once;
  }
}

TEST(DemoEnumeration, OddAnswersGiveDefaultsNotFailures) {
  vctest::MacsimMachine machine;
  // A partition whose information lacks almost every key, a disk the tool
  // does not know, and a df whose lines are cut short.
  machine.injectFault("diskutil", {"info", "-plist", "disk2s3"}, 0,
                      vc::Plist::toXml(vc::PlistValue(vc::PlistDict{{"DeviceIdentifier", "disk2s3"}})));
  machine.injectFault("diskutil", {"info", "-plist", "disk3"}, 1,
                      vc::Plist::toXml(vc::PlistValue(vc::PlistDict{{"Error", true}})));
  machine.injectFault("df", {"-l"}, 0, "Filesystem 512-blocks Used\n/dev/disk2s2 10 20\n");
  TwkDiskDevice device;
  const auto disks = device.getAllDiskInfo();
  ASSERT_TRUE(disks);
  ASSERT_EQ(disks->size(), 5u);  // the unknown disk is not shown
  const auto& external = *disks->at(1);
  EXPECT_EQ(external.diskIdentifier, "disk2");
  const auto bare = std::static_pointer_cast<TwkVolumeEntry>(external.allStorages->at(2));
  EXPECT_EQ(bare->diskIdentifier, "disk2s3");
  EXPECT_FALSE(bare->volumeName.has_value());
  EXPECT_EQ(bare->filesystemName, "UnKnown");
  EXPECT_EQ(bare->totalSize, 0);
  EXPECT_EQ(bare->iMountState, 0);
  EXPECT_FALSE(bare->IsWriteAble);
  const auto fat = std::static_pointer_cast<TwkVolumeEntry>(external.allStorages->at(1));
  EXPECT_EQ(fat->usedSize, 0);  // df said nothing usable
  EXPECT_GT(fat->totalSize, 0);

  for (const char* listing : {"", "<plist version=\"1.0\"><dict/></plist>", "not a property list"}) {
    vctest::MacsimMachine empty;
    empty.injectFault("diskutil", {"list", "-plist"}, 0, listing);
    TwkDiskDevice blank;
    EXPECT_FALSE(blank.getAllDiskInfo()) << listing;
    EXPECT_TRUE(blank.getDiskList(1).empty());
  }
}

TEST(DemoEnumeration, QueriesOfOneDiskAndTheBootVolume) {
  vctest::MacsimMachine machine;
  TwkDiskDevice device;
  const auto photos = device.getAnDiskInfo("disk2s3");
  ASSERT_TRUE(photos);
  EXPECT_EQ(std::static_pointer_cast<TwkVolumeEntry>(photos)->mountPoint, machine.path("Volumes/Photos 2024"));
  const auto disk = std::dynamic_pointer_cast<TwkDiskEntry>(device.getAnDiskInfo("disk0"));
  ASSERT_TRUE(disk);
  ASSERT_EQ(disk->allStorages->size(), 2u);
  EXPECT_EQ(disk->allStorages->at(1)->stType, TwkStorageEntry::kContainer);
  EXPECT_EQ(device.getAllPhysicalDiskList(),
            (std::vector<std::string>{"disk0", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  EXPECT_EQ(device.getDiskList(1).size(), 5u);
  EXPECT_EQ(TwkSystemDisk().getActiveSystemDiskIdentifier().value_or("").rfind("disk1s1", 0), 0u);
  const auto systems = TwkSystemDisk().getAllSystemDiskList();
  ASSERT_TRUE(systems);
  ASSERT_EQ(systems->size(), 1u);
  EXPECT_EQ(systems->front().diskIdentifier, "disk1s1");
}

// A disk partitioned after it held one whole-disk FAT32 volume keeps that
// volume's boot sector in front of its table: the services list the table's
// NTFS partition, not the old volume.
TEST(DemoEnumeration, ADiskWithATableBesideAnOldBootSectorShowsItsPartition) {
  vctest::MacsimMachine machine;
  const std::string image = machine.makeImage("stale.img", vctest::StaleBootSectorDisk::kBytes);
  vctest::makeStaleBootSectorDisk(image);
  const std::string id = machine.attach(image, true, "Old Stick");
  ASSERT_FALSE(id.empty());
  const auto disk = std::dynamic_pointer_cast<TwkDiskEntry>(TwkDiskDevice().getAnDiskInfo(id));
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->partionMap, "FDisk_partition_scheme");
  ASSERT_TRUE(disk->allStorages);
  ASSERT_EQ(disk->allStorages->size(), 1u);
  ASSERT_EQ(disk->allStorages->at(0)->stType, TwkStorageEntry::kVolume);
  const auto& volume = static_cast<const TwkVolumeEntry&>(*disk->allStorages->at(0));
  EXPECT_EQ(volume.diskIdentifier, id + "s1");
  EXPECT_EQ(volume.filesystemName, "Windows NT File System (NTFS)");
  EXPECT_EQ(volume.volumeName, "NEWNTFS");
}

TEST(DemoEnumeration, UnlockReachesTheToolWithThePasswordOnStandardInput) {
  vctest::MacsimMachine machine;
  ASSERT_TRUE(machine.run("diskutil", {"apfs", "addVolume", "disk1", "APFS", "Vault", "-stdinpassphrase"}, "open sesame").ok());
  std::string vault;
  const json m = machine.machine();
  for (const json& c : m["containers"]) {
    for (const json& v : c["volumes"]) {
      if (v["name"] == "Vault") vault = v["id"];
    }
  }
  ASSERT_FALSE(vault.empty());
  ASSERT_TRUE(machine.run("diskutil", {"apfs", "lockVolume", vault}).ok());
  EXPECT_FALSE(TwkDiskDevice::decryptVolume(vault, "wrong"));
  EXPECT_TRUE(TwkDiskDevice::decryptVolume(vault, "open sesame"));
  TwkDiskDevice device;
  const auto record = std::dynamic_pointer_cast<TwkVolumeEntry>(device.getAnDiskInfo(vault));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->iMountState, 1);
  EXPECT_TRUE(record->bEncrypted);
  for (const json& call : machine.calls()) EXPECT_EQ(call.dump().find("sesame"), std::string::npos);
}

TEST(DemoEnumeration, EncryptedEraseFindsItsNewVolumeThroughTheEnumerator) {
  vctest::MacsimMachine machine;
  TwkVolumeOp op(TwkVolumeDirectory::defaultFactory(), std::chrono::milliseconds(0));
  EXPECT_TRUE(op.erase("disk2s3", std::string("Sealed"), std::string("pw"), std::string("hint"), false, "disk2"));
  int encrypted = 0;
  const json m = machine.machine();
  for (const json& c : m["containers"]) {
    for (const json& v : c["volumes"]) {
      if (v["name"] == "Sealed" && v.value("fileVault", false)) ++encrypted;
    }
  }
  EXPECT_EQ(encrypted, 1);
}

}  // namespace
