// VolumeSetTypes: partition types whose one partition may hold several
// volumes, or one volume laid out across partitions or disks: a dynamic
// disk's LDM partition (MBR 0x42, GPT "LDM data" and "LDM metadata"),
// Storage Spaces, LVM and software RAID. What the boot sector at such a
// partition's start says covers only part of it, so a copy takes it block
// for block. Plain functions; thread-safe.
#pragma once

#include <cstdint>

namespace QMX {

class Partition;

bool IsVolumeSetMbrType(uint8_t type);
// `typeGuid`: the 16 on-disk bytes of a GPT entry's type.
bool IsVolumeSetGptType(const uint8_t* typeGuid);
// By the partition's MBR type byte or GPT type GUID.
bool HoldsVolumeSet(const Partition& partition);

}  // namespace QMX
