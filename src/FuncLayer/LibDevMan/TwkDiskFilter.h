// TwkDiskFilter: which whole disks the application shows.
//
// The first rule that applies decides; texts are compared ignoring case, and
// a missing value counts as equal to every text:
//   no information: hide; "BusProtocol" "Disk Image": hide;
//   "VirtualOrPhysical" "Unknown" or "Physical": show;
//   a virtual disk with "Content" "GUID_partition_scheme": show;
//   a virtual disk with "APFSPhysicalStores" (an APFS container): hide;
//   any other virtual disk: show when its "Writable" value is true.
// Stateless; any thread.
#pragma once

#include <optional>

#include "Platform/Plist.h"

class TwkDiskFilter {
 public:
  static bool filterDisk(const std::optional<vc::PlistValue>& info);
};
