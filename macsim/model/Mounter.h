// Mounter: mount points of the simulated machine.
//
// A mounted volume's mount point is a real folder under the machine's
// Volumes/ ("Volumes/NAME", "Volumes/NAME 1" when the name is taken). Nothing
// is mounted on the host: the folder of a FAT, exFAT or NTFS volume stays
// empty unless a test puts files there. Unmounting removes the folder only
// when it is empty, so files a test placed survive an unmount and remount.
#pragma once

#include <string>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::Mounter {

// Mounts a volume named `name` at a fresh mount point; returns it (stored
// form), or "" when no folder can be made (the volume stays unmounted). A
// folder name longer than a path component allows is shortened.
std::string mount(const Machine& machine, const MachineStore& store, const std::string& name);
// Forgets `mountPoint` (stored form) and removes its folder when empty.
void unmount(const MachineStore& store, std::string& mountPoint);
// Moves a mounted volume's folder to the mount point for its new name; ""
// when the volume cannot stay mounted.
std::string rename(const Machine& machine, const MachineStore& store, const std::string& mountPoint,
                   const std::string& newName);

}  // namespace macsim::Mounter
