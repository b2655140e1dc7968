// TargetDiskIdentity: what makes a whole disk the medium a user confirmed
// for erasing: its name and size as the disk list shows them, and the image
// file or host device behind its node. A disk identifier alone says nothing
// about the medium: after a detach, another medium attached takes the freed
// number.
//
// The installer screen reads it when the user chooses the disk and again at
// Yes; the installer task is handed it and reads it once more right before
// the erase.
//
// Threads: `read` touches the machine's records and the file system, so it
// runs on a worker; the value itself is plain data.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "LogicalLayer/UIDiskEntry.h"

namespace vc {
class DeviceNodes;
}

struct TargetDiskIdentity {
  std::string identifier;  // "disk4"
  std::string name;
  int64_t size = 0;
  std::string backingPath;  // image file or host block device
  bool isBlockDevice = false;
  uint64_t windowLength = 0;
  dev_t device = 0;  // of the backing: its file system and inode, or a device's number
  ino_t inode = 0;
  dev_t rdev = 0;

  // The identity of `listed` (an entry of the disk list) as its node resolves
  // now; nothing when the node resolves to nothing or its backing is gone.
  static std::optional<TargetDiskIdentity> read(const UIDiskEntry& listed, const vc::DeviceNodes& nodes);
  // The same for the whole disk `identifier` that the list shows as `name` of `size` bytes.
  static std::optional<TargetDiskIdentity> read(const std::string& identifier, const std::string& name, int64_t size,
                                                const vc::DeviceNodes& nodes);

  bool operator==(const TargetDiskIdentity&) const = default;
};
