// FilePlaces: where the file tools (cp, xattr) may read and write on the
// simulated machine.
//
// Paths are taken after every link and ".." is resolved, so a link cannot
// lead a call out of its place. Reading is allowed anywhere inside the
// machine folder, the running system's folders included (a system clone
// copies from them). Writing is allowed only inside the folder of a mounted
// volume that is not part of the running system.
#pragma once

#include <string>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::FilePlaces {

// The path with its links and dots resolved; empty when it cannot be.
std::string resolved(const std::string& path);
// True when `path` lies inside the machine folder; else the reason.
bool readable(const MachineStore& store, const std::string& path, std::string* why);
// True when `path` lies inside a mounted volume the running system does
// not own; else the reason.
bool writable(Machine& machine, const MachineStore& store, const std::string& path, std::string* why);

}  // namespace macsim::FilePlaces
