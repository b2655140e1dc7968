#include "ViewController/Main/Bottom/OSInstaller/Child/Model/TargetDiskIdentity.h"

#include <sys/stat.h>

#include "Platform/DeviceNodes.h"

std::optional<TargetDiskIdentity> TargetDiskIdentity::read(const UIDiskEntry& listed, const vc::DeviceNodes& nodes) {
  if (!listed.diskIdentifier) return std::nullopt;
  const std::optional<vc::DeviceWindow> window = nodes.resolve("/dev/" + *listed.diskIdentifier);
  if (!window || window->wholeDisk != *listed.diskIdentifier) return std::nullopt;
  struct stat st {};
  if (::stat(window->backingPath.c_str(), &st) != 0) return std::nullopt;
  TargetDiskIdentity identity;
  identity.identifier = *listed.diskIdentifier;
  identity.name = listed.diskName.value_or("");
  identity.size = listed.diskSize;
  identity.backingPath = window->backingPath;
  identity.isBlockDevice = window->isBlockDevice;
  identity.windowLength = window->length;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.rdev = st.st_rdev;
  return identity;
}
