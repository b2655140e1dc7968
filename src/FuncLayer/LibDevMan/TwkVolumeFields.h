// TwkVolumeFields: the steps that both volume readers (the enumerator's own
// builder and TwkDiskVolume) take to fill a TwkVolumeEntry from the disk
// tool's information. Each step overwrites what an earlier one set.
// Stateless; any thread.
#pragma once

#include "FuncLayer/LibDevMan/TwkDfResultEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeRoleInfo.h"
#include "Platform/Plist.h"

class TwkVolumeFields {
 public:
  // Identity, names, partition figures and the information's sizes
  // ("TotalSize", "CapacityInUse", "FreeSpace" when present), block size,
  // writability (the value of "Writable") and the mount state.
  static void Read(TwkVolumeEntry& volume, const vc::PlistValue& info);
  // A volume without a UUID is named "UnKnown", unless its name says NTFS.
  static void NameUnknown(TwkVolumeEntry& volume);
  // A volume without a file-system name on a "Microsoft Reserved" partition is "Other".
  static void NameReserved(TwkVolumeEntry& volume);
  // When the disk tool gave no used bytes: df's capacity and used bytes, if df lists it.
  static bool NeedsDf(const TwkVolumeEntry& volume) { return volume.usedSize == 0; }
  static void TakeDf(TwkVolumeEntry& volume, const TwkDfTable& df);
  // The volume's role, and for a quota or reserve volume its APFS figures.
  static void TakeRole(TwkVolumeEntry& volume, const TwkRoleTable* roles);
  static void SetMountState(TwkVolumeEntry& volume);
};
