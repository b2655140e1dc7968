// DeviceCacheUpdater: writes the fresh record of one device, read right
// after an operation changed it, into a new tree made from the installed one.
//
// The installed tree is only read; the result is a deep copy (sharing every
// record that did not change) in which one volume node holds its fresh
// record, or one disk's subtree is rebuilt from the disk's fresh record. The
// rebuilt disk's old container and volume nodes are left out of the new
// tree, so no node's parent link leads to a replaced disk.
//
// Stateless; runs on the caller's thread, under the model lock when called
// by DeviceModule. The fresh records become the new tree's: their parent
// type and container sizes are written here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "LogicalLayer/DeviceModule/DeviceTree.h"
#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"

class UiFunc;

class DeviceCacheUpdater {
 public:
  using PartitionList = std::vector<ocsPartitionInfo>;

  struct DiskRebuild {
    std::shared_ptr<DeviceTree> tree;
    std::string identifier;                       // of the rebuilt disk
    std::shared_ptr<const PartitionList> partitions;
    std::optional<std::string> runningOSVolume;  // a rebuilt volume mounted at "/"
  };

  // The fresh record takes the node's parent type (0 for a volume the tree
  // does not hold). Null when the tree does not hold the volume.
  static std::shared_ptr<DeviceTree> UpdateVolume(const DeviceTree& current,
                                                  const std::shared_ptr<TwkVolumeEntry>& fresh);
  // A disk the tree does not hold is added with display index 0.
  static DiskRebuild UpdateDiskInfo(const DeviceTree& current, const std::shared_ptr<TwkDiskEntry>& fresh,
                                    const UiFunc& rules);

 private:
  struct Rebuild;
  static void RebuildContainer(Rebuild& rebuild, const std::shared_ptr<TwkContainerEntry>& record, uint32_t position);
  static void RebuildPartition(Rebuild& rebuild, const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position);
  static void DropSubtree(DeviceTree& tree, const std::string& diskIdentifier);
};
