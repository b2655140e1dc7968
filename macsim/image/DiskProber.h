// DiskProber: brings a disk's record in line with its bytes.
//
// The partition table is read with sfdisk and every partition probed with
// blkid; what the bytes cannot hold is kept from the old record: display
// names, mount points, HFS+ records on Apple_HFS partitions, and the APFS
// container whose store a partition is. A partition that kept its start
// keeps its record; a container whose store vanished is dropped.
//
// machine.json is the cache: a disk is probed again only when its backing
// file's size, mtime, ctime or inode differ from the stamp of the last probe
// (or after a change verb), so reading tools stay fast.
#pragma once

#include <string>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::DiskProber {

std::string backingPath(const Disk& disk, const MachineStore& store);
bool isStale(const Disk& disk, const MachineStore& store);
// False (the record unchanged) when the backing file is gone or cannot be read.
bool refresh(Machine& machine, Disk& disk, const MachineStore& store, std::string* why);
// The same for the bytes of one partition whose table entry did not change
// (a copy into it): only its file system is probed again.
bool refreshPartition(Machine& machine, Disk& disk, int index, const MachineStore& store, std::string* why);

}  // namespace macsim::DiskProber
