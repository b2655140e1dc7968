/*
 * Asks diskutil and bless through the runner and reduces their output to volume identifiers. Both
 * queries go to the runner on each call and keep nothing in between; SystemVolumesIn only walks a
 * listing already in hand, so it needs no runner.
 */
#include "FuncLayer/LibDevMan/TwkSystemDisk.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/SystemLog.h"

TwkSystemDisk::TwkSystemDisk(std::shared_ptr<TwkToolRunner> runner)
    : runner_(runner ? std::move(runner) : TwkToolRunner::shared()) {}

std::vector<TwkSystemDiskEntry> TwkSystemDisk::SystemVolumesIn(const vc::PlistValue& groups) {
  std::vector<TwkSystemDiskEntry> systems;
  for (const vc::PlistValue& container : TwkPlistField::List(groups, "Containers")) {
    for (const vc::PlistValue& group : TwkPlistField::List(container, "VolumeGroups")) {
      for (const vc::PlistValue& volume : TwkPlistField::List(group, "Volumes")) {
        // The match is exact and case-sensitive; a volume without a role is skipped as well.
        if (TwkPlistField::Text(volume, "Role") != "System") continue;
        systems.push_back({TwkPlistField::Text(volume, "DeviceIdentifier"), TwkPlistField::Text(volume, "DiskUUID")});
      }
    }
  }
  return systems;
}

std::optional<std::vector<TwkSystemDiskEntry>> TwkSystemDisk::getAllSystemDiskList() {
  const auto groups = runner_->DoCommand("diskutil apfs listVolumeGroups -plist");
  // Absent means the listing failed, whereas an empty list means that it names no system volume.
  if (!groups) return std::nullopt;
  return SystemVolumesIn(*groups);
}

std::optional<std::string> TwkSystemDisk::getActiveSystemDiskIdentifier() {
  const TwkToolRunner::Output result = runner_->Run("/bin/sh", {"-c", "bless --info --getBoot"});
  const std::optional<std::string> text = Utf8Text::decode(result.out);
  if (result.status != 0) {
    vc::SystemLog::write("ErrorInfo: " + text.value_or("(null)"));
    return std::nullopt;
  }
  static constexpr std::string_view kDev = "/dev/";
  // Searching back from position 0 tests the start alone: "/dev/disk3s1" gives "disk3s1", and a
  // text without the prefix is returned whole.
  if (text && text->rfind(kDev, 0) == 0) return text->substr(kDev.size());
  return text;
}
