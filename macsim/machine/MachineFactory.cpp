/*
 * Makes an empty machine and attaches backings, image files or host devices, to an existing one.
 * attach describes the disk, has it probed for its contents and then mounts the volumes found.
 */
#include "machine/MachineFactory.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/RootSide.h"
#include "image/Backing.h"
#include "image/DiskProber.h"
#include "image/ImageFile.h"
#include "model/Guid.h"
#include "model/Mounter.h"
#include "model/VolumeRefs.h"

namespace macsim::MachineFactory {

Machine emptyMachine() {
  Machine m;
  m.system.platformUuid = Guid::random();
  return m;
}

// Falls back to 512 bytes when the device cannot be opened.
static uint32_t deviceBlockSize(const std::string& device) {
  const auto backing = Backing::open(device, O_RDONLY);
  return backing ? backing->sectorSize() : 512;
}

// Returns a pointer into machine.disks, or null after taking the new entry out again. Ids in
// `taken` are passed on to the numbering along with the machine's own disks.
Disk* attach(Machine& machine, const MachineStore& store, const std::string& backing, bool isDevice, bool external,
             const std::string& name, std::string* why, const std::vector<std::string>& taken) {
  Disk d;
  d.id = "disk" + std::to_string(machine.nextDiskNumber(taken));
  if (isDevice) d.device = backing;
  else d.image = store.relative(backing);
  d.internal = !external;
  d.removable = false;
  d.bus = external ? "USB" : "SATA";
  d.mediaName = name.empty() ? "Generic Disk" : name;
  d.blockSize = isDevice ? deviceBlockSize(backing) : 512;
  // A host device attached to a user's machine is written by root's monitor,
  // which opened it read-write; the worker's own rights on the node say nothing.
  d.writable = (isDevice && RootSide::hostDevice(backing)) || ::access(backing.c_str(), W_OK) == 0;
  d.size = ImageFile::sizeOf(backing);
  machine.disks.push_back(d);
  Disk& added = machine.disks.back();
  // The disk has to be in the machine already, because its volumes are looked up there by id
  // below.
  if (!DiskProber::refresh(machine, added, store, why)) {
    machine.disks.pop_back();
    return nullptr;
  }
  for (VolumeRef& v : volumesOnDisk(machine, added.id)) {
    // EFI volumes stay unmounted, and a volume that already has a mount point keeps it.
    if (!v.efi && !v.mounted()) v.mountPoint() = Mounter::mount(machine, store, v.name());
  }
  return &added;
}

}  // namespace macsim::MachineFactory
