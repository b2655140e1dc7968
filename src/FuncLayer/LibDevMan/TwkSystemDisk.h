// TwkSystemDisk: which APFS volumes carry a macOS system, and which volume
// the machine boots from.
//
// No state: every call asks the tools afresh. Any thread; an instance may be
// used from several threads when its runner allows it (the shared one does).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkSystemDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkToolRunner.h"

class TwkSystemDisk {
 public:
  // `runner` null: TwkToolRunner::shared().
  explicit TwkSystemDisk(std::shared_ptr<TwkToolRunner> runner = nullptr);

  // Every volume whose role is "System" ("diskutil apfs listVolumeGroups
  // -plist"), in listing order; nothing when the listing cannot be had.
  std::optional<std::vector<TwkSystemDiskEntry>> getAllSystemDiskList();
  // The identifier "bless --info --getBoot" names ("/dev/" dropped), or
  // nothing when it fails (its output then goes to the system log).
  std::optional<std::string> getActiveSystemDiskIdentifier();

  // The system volumes of a volume-group listing.
  static std::vector<TwkSystemDiskEntry> SystemVolumesIn(const vc::PlistValue& groups);

 private:
  std::shared_ptr<TwkToolRunner> runner_;
};
