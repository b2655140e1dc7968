// UIDiskEntry: a whole disk with its containers and volumes, as handed to the
// interface. A plain value: the lists are the record's own, so a list handed
// out stays whole however long the interface keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/UIContainerEntry.h"
#include "LogicalLayer/UIFileSystemInfo.h"
#include "LogicalLayer/UIVolumeEntry.h"

struct UIDiskEntry {
  uint32_t u32Index = 0;  // position in the scan's disk list, from 1
  std::optional<std::string> diskIdentifier;
  std::optional<std::string> diskName;
  std::optional<std::string> devNode;
  std::optional<std::string> busProtocol;
  std::optional<std::string> smartStatus;
  std::optional<std::string> diskType;
  std::optional<std::string> partionMap;  // an MBR scheme reads "Master Boot Record"
  int64_t diskSize = 0;
  int64_t usedSize = 0;
  int32_t blockSize = 0;
  bool isExternal = false;
  std::vector<UIContainerEntry> pArrContainer;
  std::vector<UIVolumeEntry> pArrVolume;
  std::vector<int32_t> pArrFunc;  // feature IDs offered for the disk
  int32_t type = 0;               // change type of the disk's node
  bool isRunningSystem = false;   // holds the volume mounted at "/"
  std::optional<std::vector<UIFileSystemInfo>> _allFileSystems;
};
