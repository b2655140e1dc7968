// TwkDiskVolume: reads one volume's information from the disk tool into a
// TwkVolumeEntry: identity, mount state, file-system name, sizes, APFS role
// and quota figures, and whether it is a volume of the running system.
//
// Which size wins (later rules overwrite earlier ones):
//   totalSize  "TotalSize"; df's capacity when "CapacityInUse" gave 0 and df
//              lists the volume; the APFS quota when it is above 0.
//   usedSize   "CapacityInUse"; df's used bytes under the same condition;
//              the APFS in-use figure whenever the volume has a quota or reserve.
//   freeSize   "FreeSpace" when present, never overwritten.
//   container sizes only for volumes of an APFS container (parent type 1).
// A volume is writable when its "Writable" value is true.
//
// The owner (the enumerator or the container reader) hands in its cached
// information and role records before a scan; information not cached is
// read from the disk tool. Nothing is logged; failures are missing results.
//
// Threads: one thread at a time, the owner's (see TwkToolSession).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FuncLayer/LibDevMan/TwkDfResultEntry.h"
#include "FuncLayer/LibDevMan/TwkToolSession.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeRoleInfo.h"
#include "Platform/Plist.h"

// Information dictionaries of the disk tool by identifier.
using TwkInfoMap = std::map<std::string, vc::PlistValue, std::less<>>;

class TwkDiskVolume {
 public:
  static constexpr int32_t kParentWholeDisk = 0;
  static constexpr int32_t kParentContainer = 1;

  // `session` null: a session of its own over TwkToolRunner::shared().
  explicit TwkDiskVolume(std::shared_ptr<TwkToolSession> session = nullptr);

  void setAllDiskDict(std::shared_ptr<const TwkInfoMap> infos) { _allDiskIdentiferDict = std::move(infos); }
  void setApfsRoleDict(std::shared_ptr<const TwkRoleTable> roles) { _allApsRoleDict = std::move(roles); }

  // Null when the information cannot be had or names no identifier.
  // `parent` is not kept: the record's parent is the information's.
  std::shared_ptr<TwkVolumeEntry> getVolumeInfo(const std::string& identifier, const std::string& parent,
                                                int32_t parentType);
  // Used bytes of the APFS container that holds the volume, or 0.
  int64_t getContainerUsedSize(const std::optional<std::string>& identifier);
  // One of the running system's volumes (role "System").
  bool isOsInside(const std::optional<std::string>& identifier);

  // "/bin/df -l", read afresh.
  static TwkDfTable getCmdDfDiskInfo();
  // `text` without the leading `prefix` (despite the name).
  static std::string deleteSuffix(std::string_view text, std::string_view prefix);

 private:
  std::optional<vc::PlistValue> infoFor(const std::string& identifier);
  void fillSizes(TwkVolumeEntry& volume, const vc::PlistValue& info, int32_t parentType);
  void applyRole(TwkVolumeEntry& volume) const;

  std::shared_ptr<TwkToolSession> session_;
  std::shared_ptr<const TwkInfoMap> _allDiskIdentiferDict;
  std::shared_ptr<const TwkRoleTable> _allApsRoleDict;
};
