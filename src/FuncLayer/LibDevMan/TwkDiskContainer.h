// TwkDiskContainer: the APFS containers whose physical stores lie on the
// partitions of a GUID-partitioned whole disk, and the volumes of a container,
// read from the disk tool's listing ("diskutil list -plist").
//
// The owner hands in the listing and the role records before each scan; a
// listing this reader fetched itself is kept until the owner replaces it.
// Volume records come from its own TwkDiskVolume, which reads every volume's
// information from the disk tool. Nothing is logged.
//
// Threads: one thread at a time, the owner's (see TwkToolSession).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskVolume.h"
#include "FuncLayer/LibDevMan/TwkToolSession.h"
#include "FuncLayer/LibDevMan/TwkVolumeRoleInfo.h"
#include "Platform/Plist.h"

class TwkDiskContainer {
 public:
  using Containers = std::vector<std::shared_ptr<TwkContainerEntry>>;
  using Volumes = std::vector<std::shared_ptr<TwkVolumeEntry>>;

  // `session` null: a session of its own over TwkToolRunner::shared().
  explicit TwkDiskContainer(std::shared_ptr<TwkToolSession> session = nullptr);

  void setAllDiskDict(std::optional<vc::PlistValue> listing) { _allDiskDict = std::move(listing); }
  void setApfsRoleDict(std::shared_ptr<const TwkRoleTable> roles);

  // The containers on the disk (possibly none); nothing when no listing can be had.
  std::optional<Containers> getDiskContainerList(const std::string& wholeDisk);
  // The container's volumes; nothing when no listing is held (this never
  // fetches one) or it lists nothing.
  std::optional<Volumes> getVolumsInContainer(const std::string& container);

  // The partitions of a GUID-partitioned disk, in order.
  static std::vector<std::string> parseContainersList(const std::string& wholeDisk, const vc::PlistArray& entries);
  // The containers whose physical store is `partition`.
  static Containers parseContainerInfo(const std::string& partition, const vc::PlistArray& entries,
                                       const std::string& parent, int32_t parentType);

 private:
  std::shared_ptr<TwkToolSession> session_;
  TwkDiskVolume _containerVolum;
  std::optional<vc::PlistValue> _allDiskDict;
  std::shared_ptr<const TwkRoleTable> _allApfsDict;
};
