// DiskFormatter: writes partition maps and file systems the way the disk
// tool's erase and partition verbs do, then brings the records in line:
// FAT, exFAT and NTFS as real bytes, HFS+ volumes and APFS containers as
// records on partitions of their own type, every new volume mounted except
// the EFI system partition and unformatted partitions.
#pragma once

#include <string>
#include <vector>

#include "model/Machine.h"
#include "model/MachineStore.h"
#include "model/PartitionPlanner.h"

namespace macsim::DiskFormatter {

// Unmounts every volume of the disk and removes the containers on it.
void release(Machine& machine, Disk& disk, const MachineStore& store);
// Replaces the disk's partition map ("GPT" or "MBR") with `plan`; an empty
// scheme writes one file system on the whole disk (plan has one entry).
bool layout(Machine& machine, Disk& disk, const MachineStore& store, const std::string& scheme,
            const std::vector<PlannedPartition>& plan, std::string* why);
// Erases partition `index` to `fs` named `name` (already valid), keeping its place.
bool formatPartition(Machine& machine, Disk& disk, int index, const MachineStore& store, const Personality& fs,
                     const std::string& name, std::string* why);

}  // namespace macsim::DiskFormatter
