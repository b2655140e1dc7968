// TwkMediumType: a drive's medium type as the system profiler reports it
// ("ssd", "rotational", ...), "hdd" when it reports none.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>

#include "Platform/Plist.h"

class TwkMediumType {
 public:
  static constexpr const char* kDefault = "hdd";

  // `report`: the list of "system_profiler SPStorageDataType -xml"; the first
  // item whose drive is named `driveName` exactly and carries a medium type
  // decides.
  static std::string From(const std::optional<vc::PlistValue>& report, const std::optional<std::string>& driveName);
};
