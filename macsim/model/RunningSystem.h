// RunningSystem: what belongs to the running system, which no verb may erase,
// partition, restore over or unmount: the volumes mounted at "/" or under
// System/Volumes, the APFS container that holds them, the volumes of that
// container with a role (Preboot, Recovery, VM, …), and every whole disk
// that holds one of them, directly or as the store of the container.
#pragma once

#include <string>

#include "model/Lookup.h"
#include "model/Machine.h"

namespace macsim::RunningSystem {

// The whole disk (physical, or an APFS container) holds a volume of the running system.
bool onDisk(Machine& machine, const std::string& wholeId);
// Erasing or overwriting `target` would destroy part of the running system.
bool includes(Machine& machine, const Target& target);
// `target` is, or lies inside, the running system's container or disk.
bool within(Machine& machine, const Target& target);

}  // namespace macsim::RunningSystem
