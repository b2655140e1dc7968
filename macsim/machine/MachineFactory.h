// MachineFactory: makes machine folders and adds disks to them.
#pragma once

#include <string>
#include <vector>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim::MachineFactory {

// A machine with its system record and no disks.
Machine emptyMachine();
// The demo machine: an internal APFS system disk, an external GPT disk with
// FAT32, exFAT and NTFS volumes, an MBR stick with one FAT32 volume; after
// them a 32 GB flash drive (sparse) with one exFAT volume, big enough for a
// bootable macOS installer; a 600 MiB stick (sparse) whose FAT32 volume
// "CAMERA" holds a few folders and files and is large enough for the
// FAT-to-exFAT converter; and "Secure Flash Disk", a whole-disk BitLocker
// stick that unlocks with the password "volcraft-demo".
bool buildDemo(Machine& machine, const MachineStore& store, std::string* why);
// A new disk record backed by `backing` (an image path or a block device),
// numbered after the machine's disks and none of `taken`, probed and with
// its volumes mounted.
Disk* attach(Machine& machine, const MachineStore& store, const std::string& backing, bool isDevice,
             bool external, const std::string& name, std::string* why, const std::vector<std::string>& taken = {});

}  // namespace macsim::MachineFactory
