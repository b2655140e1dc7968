#include "LogicalLayer/DeviceModule/DeviceTree.h"

std::shared_ptr<DeviceTree> DeviceTree::DeepCopy() const {
  auto copy = std::make_shared<DeviceTree>();
  copy->_pDiskManager.Copy(_pDiskManager, copy->_pContainerManger, copy->_pVolumeManager);
  return copy;
}
