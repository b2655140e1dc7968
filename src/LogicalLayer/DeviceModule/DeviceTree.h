// DeviceTree: one device tree of the model: the disk, container and volume
// managers that are made, filled and installed together.
//
// Once DeviceModule installs a tree it is never changed again: readers hold
// it (or one of its nodes, through an aliasing pointer that keeps the whole
// tree alive) without a lock, and every change to the model builds a new
// tree and installs that instead. A tree under construction belongs to the
// thread that builds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "LogicalLayer/DeviceModule/ContainerManger.h"
#include "LogicalLayer/DeviceModule/DiskManager.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"

class ContainerItem;
class DiskItem;
class UiFunc;
class VolumeItem;

struct DeviceTree {
  DiskManager _pDiskManager;
  ContainerManger _pContainerManger;
  VolumeManager _pVolumeManager;

  // New nodes for every disk reachable from the disk manager (the same
  // records), registered in the copy's three managers.
  std::shared_ptr<DeviceTree> DeepCopy() const;
  bool HasDisk() const { return !_pDiskManager.GetAllDisk().empty(); }

  // Walks a disk record's storages in order. Every entry advances the
  // position (counted from 1), also one of a kind that is skipped.
  static void WalkStorages(
      const TwkDiskEntry& disk,
      const std::function<void(const std::shared_ptr<TwkContainerEntry>&, uint32_t position)>& onContainer,
      const std::function<void(const std::shared_ptr<TwkVolumeEntry>&, uint32_t position)>& onPartition);

  // Node builders of the scans: each makes the node, numbers it, builds a
  // volume's feature list and registers the node in its manager and in its
  // parent, under the record's identifier.
  std::shared_ptr<DiskItem> AddDisk(const std::shared_ptr<TwkDiskEntry>& record, uint32_t index);
  std::shared_ptr<ContainerItem> AddContainer(const std::shared_ptr<DiskItem>& disk,
                                              const std::shared_ptr<TwkContainerEntry>& record, uint32_t position);
  // A volume of a container: the container's position, a sub-index, parent type 1.
  std::shared_ptr<VolumeItem> AddContainerVolume(const std::shared_ptr<ContainerItem>& container,
                                                 const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position,
                                                 uint32_t subIndex, const UiFunc& rules);
  // A volume lying directly on the disk: its own position, parent type 0.
  std::shared_ptr<VolumeItem> AddPartition(const std::shared_ptr<DiskItem>& disk,
                                           const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position,
                                           const UiFunc& rules);
};
