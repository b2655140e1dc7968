/*
 * Adds, removes and measures APFS records in a Machine in memory; saving it is left to the caller.
 * createContainer appends a container and lets addVolume fill it, and dropContainer unmounts
 * before it erases, since the mount points stand in the records. A container stores no size:
 * capacity reads it from the partition named in `store`, and freeSpace subtracts the volumes'
 * claims.
 */
#include "model/ApfsRecords.h"

#include <algorithm>

#include "model/Guid.h"
#include "model/Mounter.h"

namespace macsim::ApfsRecords {

std::string createContainer(Machine& machine, const MachineStore& store, const std::string& storeId,
                            const std::string& volumeName, bool caseSensitive, bool mount) {
  Container c;
  c.id = "disk" + std::to_string(machine.nextDiskNumber());
  c.store = storeId;
  c.uuid = Guid::random();
  machine.containers.push_back(c);
  // Growing the vector may move its elements, so Container pointers taken before this call must
  // not be used after it.
  Container& added = machine.containers.back();
  addVolume(machine, store, added, volumeName, caseSensitive, mount);
  return added.id;
}

ApfsVolume& addVolume(Machine& machine, const MachineStore& store, Container& container, const std::string& name,
                      bool caseSensitive, bool mount) {
  // One above the highest slice present, so gaps are not refilled: disk1s1 and disk1s3 give
  // disk1s4.
  int slice = 1;
  for (const ApfsVolume& v : container.volumes) {
    size_t s = v.id.rfind('s');
    if (s != std::string::npos) slice = std::max(slice, std::atoi(v.id.c_str() + s + 1) + 1);
  }
  ApfsVolume v;
  v.id = container.id + "s" + std::to_string(slice);
  v.name = name;
  v.uuid = Guid::random();
  v.caseSensitive = caseSensitive;
  v.used = kNewVolumeBytes;
  if (mount) v.mountPoint = Mounter::mount(machine, store, name);
  container.volumes.push_back(v);
  return container.volumes.back();
}

void dropContainer(Machine& machine, const MachineStore& store, const std::string& containerId) {
  auto it = std::find_if(machine.containers.begin(), machine.containers.end(),
                         [&](const Container& c) { return c.id == containerId; });
  if (it == machine.containers.end()) return;
  for (ApfsVolume& v : it->volumes) {
    if (!v.mountPoint.empty()) Mounter::unmount(store, v.mountPoint);
  }
  machine.containers.erase(it);
}

uint64_t capacity(const Machine& machine, const Container& container) {
  for (const Disk& d : machine.disks) {
    for (const Partition& p : d.partitions) {
      if (d.partitionId(p.index) == container.store) return p.size;
    }
  }
  return 0;
}

uint64_t freeSpace(const Machine& machine, const Container& container) {
  uint64_t total = capacity(machine, container);
  uint64_t used = 0;
  // A volume claims the larger of use and reserve: 3 GB used with 5 GB reserved counts as 5.
  for (const ApfsVolume& v : container.volumes) used += static_cast<uint64_t>(std::max<int64_t>(v.used, v.reserve));
  // Unsigned subtraction would wrap when the claims exceed the total, which is 0 if the store
  // partition is not found.
  return used >= total ? 0 : total - used;
}

}  // namespace macsim::ApfsRecords
