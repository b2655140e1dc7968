// DiskFormatter: writes partition maps and file systems the way the disk
// tool's erase and partition verbs do, then brings the records in line:
// FAT, exFAT and NTFS as real bytes, HFS+ volumes and APFS containers as
// records on partitions of their own type, every new volume mounted except
// the EFI system partition and unformatted partitions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/Machine.h"
#include "model/MachineStore.h"
#include "model/PartitionPlanner.h"

namespace macsim::DiskFormatter {

// Called once the volumes are unmounted, just before the first byte of the
// disk is written; false stops the change there.
using BeforeWrite = std::function<bool()>;

// Before anything is unmounted or written: the bytes [offset, offset +
// length) of `disk` that a change of `id` writes are the call's alone
// (ImageFile::claimWindow: none of them served by an NFS app), as an
// erase's unmount makes a volume its own. False, with `why` saying they
// are in use, otherwise. layout() and formatPartition() claim what they write.
bool claim(const Disk& disk, const MachineStore& store, const std::string& id, uint64_t offset, uint64_t length,
           std::string* why);
// Unmounts every volume of the disk and removes the containers on it.
void release(Machine& machine, Disk& disk, const MachineStore& store);
// Replaces the disk's partition map ("GPT" or "MBR") with `plan`; an empty
// scheme writes one file system on the whole disk (plan has one entry).
// Every file system is made first: when one cannot be, nothing has changed.
bool layout(Machine& machine, Disk& disk, const MachineStore& store, const std::string& scheme,
            const std::vector<PlannedPartition>& plan, std::string* why, const BeforeWrite& beforeWrite = {});
// Erases partition `index` to `fs` named `name` (already valid), keeping its
// place; the file system is made before anything is unmounted or written.
bool formatPartition(Machine& machine, Disk& disk, int index, const MachineStore& store, const Personality& fs,
                     const std::string& name, std::string* why, const BeforeWrite& beforeWrite = {});

}  // namespace macsim::DiskFormatter
