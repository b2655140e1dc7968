// ApfsRecords: APFS containers and volumes exist only as records; these
// helpers make and remove them and give the sizes the tools print.
#pragma once

#include <cstdint>
#include <string>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::ApfsRecords {

inline constexpr int64_t kNewVolumeBytes = 1 << 20;  // what a fresh, empty volume uses

// A new container on partition `storeId` holding one volume named `volumeName`
// (mounted unless `mount` is false). Returns the container's identifier.
std::string createContainer(Machine& machine, const MachineStore& store, const std::string& storeId,
                            const std::string& volumeName, bool caseSensitive, bool mount);
ApfsVolume& addVolume(Machine& machine, const MachineStore& store, Container& container, const std::string& name,
                      bool caseSensitive, bool mount);
// Unmounts the container's volumes and removes it.
void dropContainer(Machine& machine, const MachineStore& store, const std::string& containerId);

uint64_t capacity(const Machine& machine, const Container& container);
uint64_t freeSpace(const Machine& machine, const Container& container);

}  // namespace macsim::ApfsRecords
