// TwkDiskEntry: the record of one whole disk, read from the disk tool's
// information of the disk ("diskutil info -plist <disk>").
//
// A disk owns its storage and file-system lists; the records in them are
// shared. The lists are absent until a scan fills them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkFileSystemInfo.h"
#include "FuncLayer/LibDevMan/TwkStorageEntry.h"

class TwkDiskEntry : public TwkStorageEntry {
 public:
  TwkDiskEntry() : TwkStorageEntry(kWholeDisk) {}

  std::optional<std::string> diskIdentifier = std::string();  // "DeviceIdentifier", such as disk2
  std::optional<std::string> diskName = std::string();        // "IORegistryEntryName", else "MediaName"
  std::optional<std::string> devNode = std::string();         // "DeviceNode"
  std::optional<std::string> busProtocol = std::string();     // "BusProtocol"
  std::optional<std::string> smartStatus = std::string();     // "SMARTStatus"
  std::optional<std::string> diskType = std::string();        // medium type from the system profiler, "hdd" when none
  std::optional<std::string> partionMap = std::string();      // "Content", else "FilesystemUserVisibleName"
  int64_t diskSize = 0;                                       // "Size", bytes
  int32_t blockSize = 0;                                      // "DeviceBlockSize", bytes
  int32_t iRpm = 0;                                           // never filled
  bool isExternal = false;
  // Children in the order of the disk tool's partition list: a
  // TwkContainerEntry per APFS container, a TwkVolumeEntry per other partition.
  std::optional<std::vector<std::shared_ptr<TwkStorageEntry>>> allStorages;
  std::optional<std::vector<std::shared_ptr<const TwkFileSystemInfo>>> supportFileSystems;
};
