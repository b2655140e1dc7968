// TwkDiskDevice: the function layer's enumerator of storage.
//
// getAllDiskInfo reads the disk tool's property lists and answers one
// TwkDiskEntry per shown whole disk (TwkDiskFilter), internal disks first,
// each with its APFS containers and volumes. The narrower queries answer one
// disk or volume, the shown disks without children, and the containers and
// volumes of one disk; decryptVolume unlocks and mounts an encrypted volume.
//
// Caches: the file-system list, the listing and the APFS role records are
// read on first need and then reused for the enumerator's life (make a new
// enumerator to see a changed machine); the information of whole disks is
// kept as the scans read it. Outputs read more than once within one call
// (df, the system profiler, the volume groups) are read once per call.
// Failures are missing results, never errors; nothing is logged.
//
// Ownership: the records it answers belong to the caller; the records of the
// other file systems are shared by every disk of one enumerator.
// Threads: no lock; one enumerator is used by one thread at a time (make one
// per scan or per task). decryptVolume is safe from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskContainer.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskVolume.h"
#include "FuncLayer/LibDevMan/TwkFileSystemTable.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevMan/TwkSystemDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkToolSession.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeRoleInfo.h"
#include "Platform/Plist.h"

class TwkDiskDevice {
 public:
  using Disks = std::vector<std::shared_ptr<TwkDiskEntry>>;
  using Volumes = std::vector<std::shared_ptr<TwkVolumeEntry>>;
  using Containers = std::vector<std::shared_ptr<TwkContainerEntry>>;
  using Infos = std::vector<vc::PlistValue>;

  // `runner` null: TwkToolRunner::shared(); `nfs` null: TwkNfsService::sharedInstance().
  explicit TwkDiskDevice(std::shared_ptr<TwkToolRunner> runner = nullptr, std::shared_ptr<TwkNfsService> nfs = nullptr);

  // Full scan; absent when no disk is shown.
  std::optional<Disks> getAllDiskInfo();
  std::optional<vc::PlistValue> getDiskInfo(const std::string& identifier);
  static bool filterDisk(const std::optional<vc::PlistValue>& info);
  std::shared_ptr<TwkDiskEntry> parsePhyDisk(const std::optional<vc::PlistValue>& listing,
                                             const std::optional<vc::PlistValue>& info);
  std::shared_ptr<TwkContainerEntry> parseContainer(const std::string& store);
  std::shared_ptr<TwkVolumeEntry> parseVolume(const std::string& identifier);
  bool isOsInside(const std::optional<std::string>& identifier) const;

  // The file systems offered for a scheme, the medium type of a drive, the
  // APFS role records.
  TwkFileSystemTable::List getSupportFsInfo(const std::optional<std::string>& scheme) const;
  std::string getDiskType(const std::optional<std::string>& driveName);
  void queryApfsRoleInfo();

  // A whole disk's record with children, or a volume's record (stType tells).
  std::shared_ptr<TwkStorageEntry> getAnDiskInfo(const std::string& identifier);
  // A shown whole disk with children, found through the full listing.
  std::shared_ptr<TwkDiskEntry> getAnPhyDiskByPhyDiskIdentifer(const std::string& identifier);
  // Information of the shown external (flag non-zero) or internal disks.
  std::optional<Infos> getDiskListWithCmd(int32_t external);
  // Their records without children; external exactly when the flag is 1.
  Disks getDiskList(int32_t external);
  // One disk's record without children, unfiltered.
  std::shared_ptr<TwkDiskEntry> getDiskEntry(const std::string& identifier);
  std::optional<Volumes> getDiskVolumeList(const std::string& identifier);
  std::optional<Containers> getDiskContainerList(const std::string& identifier);
  std::optional<Volumes> getContainerVolumeList(const std::string& container);
  static bool isObjInNsMutableArray(const std::vector<std::string>& list, const std::string& target);
  std::optional<std::vector<std::string>> getAllPhysicalDiskList();
  std::shared_ptr<TwkVolumeEntry> getPhyDiskEntry(const std::string& identifier);

  // Unlocks the APFS volume with `password` (on the disk tool's standard
  // input only) and then mounts it, also when the unlock failed. True when
  // both succeeded. `runner` null: TwkToolRunner::shared().
  static bool decryptVolume(const std::string& identifier, const std::string& password,
                            std::shared_ptr<TwkToolRunner> runner = nullptr);

 private:
  enum class NameFrom { RegistryThenMedia, MediaOnly };

  void readFileSystemsOnce();
  void readListingOnce();
  void readRolesOnce();
  void scanWholeDisks();
  void handOver();
  void fillDisk(TwkDiskEntry& disk, const vc::PlistValue& info, NameFrom name);
  std::optional<vc::PlistValue> cachedInfo(const std::string& identifier);
  std::shared_ptr<TwkDiskEntry> buildDisks(const std::optional<Infos>& infos, const std::string& identifier);
  void fillChildrenByContent(TwkDiskEntry& disk, const vc::PlistValue& diskDict);
  void fillVolumeFromNfs(TwkVolumeEntry& volume);

  std::shared_ptr<TwkToolSession> session_;
  TwkDiskContainer diskContainers;
  TwkDiskVolume diskVolumes;
  std::optional<vc::PlistValue> wholeDiskDict;
  std::optional<Infos> externalDiskArray;
  std::optional<Infos> internalDiskArray;
  std::shared_ptr<TwkInfoMap> allIdentiferDict = std::make_shared<TwkInfoMap>();
  std::shared_ptr<const TwkRoleTable> apfsRoleInfo;
  std::optional<std::vector<TwkSystemDiskEntry>> sysArray;
  std::shared_ptr<TwkNfsService> pNfsVolumeMan;
  std::optional<vc::PlistValue> allFsDict;
  std::optional<TwkFileSystemTable::List> nonApfsHfsFsArray;
};
