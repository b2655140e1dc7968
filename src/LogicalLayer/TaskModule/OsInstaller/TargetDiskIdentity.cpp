/*
 * Resolves a disk's node to its backing and combines the backing's file numbers with the listed
 * name and size, giving a value that can be compared later.
 */
#include "LogicalLayer/TaskModule/OsInstaller/TargetDiskIdentity.h"

#include <sys/stat.h>

#include "Platform/DeviceNodes.h"

std::optional<TargetDiskIdentity> TargetDiskIdentity::read(const UIDiskEntry& listed, const vc::DeviceNodes& nodes) {
  if (!listed.diskIdentifier) return std::nullopt;
  return read(*listed.diskIdentifier, listed.diskName.value_or(""), listed.diskSize, nodes);
}

std::optional<TargetDiskIdentity> TargetDiskIdentity::read(const std::string& identifier, const std::string& name,
                                                           int64_t size, const vc::DeviceNodes& nodes) {
  const std::optional<vc::DeviceWindow> window = nodes.resolve("/dev/" + identifier);
  // Only whole disks get an identity: for "disk4s1" the window's whole disk would be "disk4",
  // which differs.
  if (!window || window->wholeDisk != identifier) return std::nullopt;
  struct stat st {};
  // The inode tells apart two image files that held the same path one after the other.
  if (::stat(window->backingPath.c_str(), &st) != 0) return std::nullopt;
  TargetDiskIdentity identity;
  identity.identifier = identifier;
  identity.name = name;
  identity.size = size;
  identity.backingPath = window->backingPath;
  identity.isBlockDevice = window->isBlockDevice;
  identity.windowLength = window->length;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.rdev = st.st_rdev;
  return identity;
}
