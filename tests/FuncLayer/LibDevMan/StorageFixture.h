// StorageFixture: the disk tool's answers for a small machine, kept as
// property-list values that a test changes before installing them into a
// FakeToolRunner.
//
//   disk0  internal, GUID: disk0s1 EFI (FAT32, not mounted), disk0s2 APFS store
//   disk1  APFS container on disk0s2: disk1s1 "Macintosh HD" (System, at /),
//          disk1s2 "Data" (Data, FileVault, quota 0, reserve 1 GB)
//   disk2  external USB, GUID: disk2s1 "WINDATA" (FAT32, mounted, no
//          "CapacityInUse"), disk2s2 "Windows" (NTFS, mounted)
//   disk3  external USB stick, no partition map: ExFAT "STICK" on the disk
#pragma once

#include <map>
#include <string>

#include "Platform/Plist.h"
#include "FakeToolRunner.h"

namespace vctest {

using Entry = std::pair<const std::string, vc::PlistValue>;
inline vc::PlistValue Dict(std::initializer_list<Entry> items) { return vc::PlistValue(vc::PlistDict(items)); }
inline vc::PlistValue Array(std::initializer_list<vc::PlistValue> items) { return vc::PlistValue(vc::PlistArray(items)); }

class StorageFixture {
 public:
  static constexpr int64_t GB = 1'000'000'000;

  StorageFixture();

  // Puts every answer into the runner.
  void install(FakeToolRunner& runner) const;
  // The listing of one whole disk ("diskutil list -plist disk2").
  vc::PlistValue listingOf(const std::string& wholeDisk) const;
  // The information of one identifier, to change a key.
  vc::PlistValue& info(const std::string& identifier) { return infos.at(identifier); }

  vc::PlistValue listing;
  std::map<std::string, vc::PlistValue> infos;
  vc::PlistValue apfsList;
  vc::PlistValue volumeGroups;
  vc::PlistValue fileSystems;
  vc::PlistValue profiler;
  std::string df;
  std::string bootVolume = "/dev/disk1s1";
};

}  // namespace vctest
