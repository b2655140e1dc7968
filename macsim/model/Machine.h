// Machine: the in-memory form of a macsim machine folder's machine.json.
//
// Plain records, no behaviour beyond lookups. Disks are backed by an image
// file (path relative to the machine folder, or absolute) or by a host block
// device attached on purpose. Their partition tables and FAT/exFAT/NTFS file
// systems are real bytes, mirrored here by the last probe; HFS+ volumes and
// APFS containers exist only as records.
//
// Mount points are stored relative to the machine folder ("Volumes/EFI") or
// absolute ("/" for the running system); Machine::absolute() turns them into
// the path the tools print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/SmartRecord.h"

namespace macsim {

// What identifies the bytes of a backing file as last probed.
struct Stamp {
  uint64_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  uint64_t inode = 0;
  bool operator==(const Stamp&) const = default;
};

// A file system on a partition or on a whole disk.
struct FsVolume {
  std::string kind;        // "msdos", "exfat", "ntfs", "hfs"
  std::string fatVersion;  // "FAT12", "FAT16", "FAT32" for msdos
  std::string label;       // the label as stored in the bytes
  std::string name;        // the name shown (may keep case/characters a FAT label cannot)
  std::string fsUuid;      // serial number as the probe reads it
  std::string volumeUuid;  // the UUID the tools print
  bool journaled = false;  // hfs
  bool caseSensitive = false;
  uint64_t totalBytes = 0;
  uint64_t usedBytes = 0;
  uint32_t allocationBlock = 4096;
  std::string mountPoint;  // empty: not mounted
};

struct Partition {
  int index = 0;            // slot number: diskNs<index>
  uint64_t offset = 0;      // bytes from the start of the disk
  uint64_t size = 0;        // bytes
  std::string type;         // GPT type GUID (upper case) or MBR type "0x0c"
  std::string uuid;         // GPT unique GUID, or a derived one on MBR
  std::optional<FsVolume> volume;
};

struct Disk {
  std::string id;           // "disk4"
  std::string image;        // backing file (relative to the machine or absolute)
  std::string device;       // or a host block device, after an explicit attach
  bool internal = false;
  bool removable = false;
  bool isVirtual = false;
  std::string bus = "USB";
  std::string mediaName;
  std::string mediumType;   // "ssd", "rotational" or empty (not reported)
  std::string smartStatus = "Not Supported";
  uint32_t blockSize = 512;
  bool writable = true;
  uint64_t size = 0;
  std::string scheme;       // "GPT", "MBR" or "" (no partition map)
  std::string tableId;      // GPT disk GUID or MBR signature
  Stamp stamp;
  std::vector<Partition> partitions;
  std::optional<FsVolume> volume;  // a file system straight on the disk
  std::optional<SmartRecord> smart;  // what the SMART tool answers; none: the device lacks SMART

  std::string partitionId(int index) const { return id + "s" + std::to_string(index); }
};

struct ApfsVolume {
  std::string id;           // "disk1s2"
  std::string name;
  std::vector<std::string> roles;
  std::string uuid;
  std::string groupUuid;    // volume group shared by a System and its Data volume
  bool caseSensitive = false;
  bool fileVault = false;
  bool locked = false;
  std::string passwordRecord;  // crypt(3) hash; never the password itself
  std::string hint;
  std::string sealed;       // "Yes", "No", "Broken" or empty
  int64_t quota = 0;
  int64_t reserve = 0;
  int64_t used = 0;
  std::string mountPoint;
};

struct Container {
  std::string id;           // the synthesized disk, "disk1"
  std::string store;        // the partition that carries it, "disk0s2"
  std::string uuid;
  std::vector<ApfsVolume> volumes;
};

// An injected failure: a call whose tool is `tool` and whose arguments start
// with `args` (case-insensitive, "*" matches any one word) prints `out`/`err`
// and exits with `exitStatus`, changing nothing. `remaining` < 0: every time.
struct Fault {
  std::string tool;
  std::vector<std::string> args;
  int exitStatus = 1;
  std::string out;
  std::string err;
  int remaining = -1;
};

struct AsrScript {
  std::vector<std::string> lines;  // printed by "asr restore --source /"
  int exitStatus = 0;
  int lineIntervalMs = 20;
};

struct SystemInfo {
  std::string productName = "macOS";
  std::string productVersion = "13.6.1";
  std::string buildVersion = "22G313";
  std::string modelIdentifier = "MacBookPro16,1";
  std::string modelName = "MacBook Pro";
  std::string boardId = "Mac-E1008331FDC96864";
  std::string bridgeModel = "J152fAP";
  std::string cpuBrand = "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz";
  int cpuCount = 12;
  uint64_t memoryBytes = 17179869184ULL;
  std::string gpu = "Intel UHD Graphics 630";
  std::string serialNumber = "C02ZK0XXMD6T";
  std::string platformUuid;
  bool hasT2 = true;
  bool appleSilicon = false;
  bool sipEnabled = true;
  bool kextsAllowed = false;          // boot policy on Apple silicon
  std::string bootVolume;             // "disk1s1"
  std::vector<std::string> loadedKexts;
  // Kernel extensions kextload held back until the user allows them in
  // Privacy & Security, and those allowed (bundle identifiers).
  std::vector<std::string> kextsAwaitingApproval;
  std::vector<std::string> allowedKexts;
  std::vector<std::string> extraFilesystems;  // personalities beyond the built-in ones, e.g. "NTFS"
};

struct Machine {
  int schema = 1;
  SystemInfo system;
  std::vector<Disk> disks;
  std::vector<Container> containers;
  std::vector<Fault> faults;
  AsrScript asr;

  Disk* findDisk(const std::string& id);
  Container* findContainer(const std::string& id);
  Container* containerOnStore(const std::string& partitionId);
  const Container* containerOnStore(const std::string& partitionId) const;
  // The lowest diskN number used by no disk and no container.
  int nextDiskNumber(const std::vector<std::string>& taken = {}) const;
};

}  // namespace macsim
