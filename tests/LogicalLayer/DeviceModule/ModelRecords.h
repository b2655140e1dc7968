// Storage records for device-model tests, built the way the enumerator
// hands them over: whole disks with their containers and partitions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkFileSystemInfo.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"

namespace vctest {

// Decimal gigabytes, not powers of two. The LL literal keeps the product in 64 bits, which sizes
// such as 100 * kGB need.
constexpr int64_t kGB = 1000LL * 1000 * 1000;

// Builds a plain partition whose texts derive from its identifier: "disk2s1" gets the UUID
// "disk2s1-uuid" and, unless a name is given, the name "disk2s1-name". Two calls with equal
// arguments thus give separate records with equal contents, which suits a disk source that must
// build fresh records for each scan.
inline std::shared_ptr<TwkVolumeEntry> Partition(const std::string& id, const std::string& fs,
                                                 const std::string& mountPoint = "", const std::string& name = "") {
  auto v = std::make_shared<TwkVolumeEntry>();
  v->diskIdentifier = id;
  v->filesystemName = fs;
  v->volumeName = name.empty() ? id + "-name" : name;
  v->volumeUuid = id + "-uuid";
  v->mountPoint = mountPoint;
  // The state follows from the mount point, so a test unmounts a partition simply by leaving the
  // mount point empty.
  v->iMountState = mountPoint.empty() ? TwkVolumeEntry::kNotMounted : TwkVolumeEntry::kMounted;
  v->diskSize = 8 * kGB;
  v->totalSize = 8 * kGB;
  v->usedSize = 1 * kGB;
  v->blockSize = 4096;
  return v;
}

// Starts from Partition, so sizes, UUID and mount state follow the same rules, then adds what
// marks a volume inside a container.
inline std::shared_ptr<TwkVolumeEntry> ApfsVolume(const std::string& id, const std::string& role,
                                                  const std::string& mountPoint = "", const std::string& name = "") {
  auto v = Partition(id, "APFS", mountPoint, name);
  v->parentType = 1;
  v->roleName = role;
  return v;
}

// The vector is moved in but its elements are shared pointers, so a test that keeps one can still
// change that volume afterwards. The container size is fixed at 50 GB and is not summed from the
// volumes.
inline std::shared_ptr<TwkContainerEntry> Container(const std::string& id,
                                                    std::vector<std::shared_ptr<TwkVolumeEntry>> volumes) {
  auto c = std::make_shared<TwkContainerEntry>();
  c->diskIdentifier = id;
  c->containerName = "AppleAPFSMedia";
  c->totalSize = 50 * kGB;
  c->partionOffset = 1 << 20;
  c->allStorages = std::move(volumes);
  return c;
}

// Filled while still mutable and returned as a pointer to const, the element type that the disk's
// list of file systems holds.
inline std::shared_ptr<const TwkFileSystemInfo> FileSystem(const std::string& name, const std::string& personality) {
  auto fs = std::make_shared<TwkFileSystemInfo>();
  fs->fsUserVisibleName = name;
  fs->fsPersonality = personality;
  return fs;
}

// Takes base-class pointers, so containers and plain partitions can be mixed in one list. By
// default the disk is internal with a GUID map; pass the scheme to get another map.
inline std::shared_ptr<TwkDiskEntry> Disk(const std::string& id, std::vector<std::shared_ptr<TwkStorageEntry>> storages,
                                          bool external = false, const std::string& scheme = "GUID_partition_scheme") {
  auto d = std::make_shared<TwkDiskEntry>();
  d->diskIdentifier = id;
  d->diskName = id + " media";
  d->devNode = "/dev/" + id;
  d->diskType = "ssd";
  d->partionMap = scheme;
  d->diskSize = 100 * kGB;
  d->blockSize = 512;
  d->isExternal = external;
  d->allStorages = std::move(storages);
  // The same five file systems are listed whatever the scheme or the contents of the disk.
  d->supportFileSystems = std::vector<std::shared_ptr<const TwkFileSystemInfo>>{
      FileSystem("APFS", "APFS"), FileSystem("APFS (Case-sensitive)", "APFSX"),
      FileSystem("Mac OS Extended (Journaled)", "JHFS+"), FileSystem("ExFAT", "ExFAT"),
      FileSystem("MS-DOS (FAT)", "MS-DOS FAT32")};
  return d;
}

using DiskList = std::vector<std::shared_ptr<TwkDiskEntry>>;

}  // namespace vctest
