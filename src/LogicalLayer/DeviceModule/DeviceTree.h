// DeviceTree: one device tree of the model: the disk, container and volume
// managers that are made, filled and installed together.
//
// Once DeviceModule installs a tree it is never changed again: readers hold
// it (or one of its nodes, through an aliasing pointer that keeps the whole
// tree alive) without a lock, and every change to the model builds a new
// tree and installs that instead. A tree under construction belongs to the
// thread that builds it.
#pragma once

#include <memory>

#include "LogicalLayer/DeviceModule/ContainerManger.h"
#include "LogicalLayer/DeviceModule/DiskManager.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"

struct DeviceTree {
  DiskManager _pDiskManager;
  ContainerManger _pContainerManger;
  VolumeManager _pVolumeManager;

  // New nodes for every disk reachable from the disk manager (the same
  // records), registered in the copy's three managers.
  std::shared_ptr<DeviceTree> DeepCopy() const;
  bool HasDisk() const { return !_pDiskManager.GetAllDisk().empty(); }
};
